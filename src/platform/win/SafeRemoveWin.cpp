// Deleting and trashing entries of a scanned tree on Windows, reaching a directory below it, and
// the folder held open whose files are listed and removed by handle (FolderHandle).
// Every name is opened relative to the handle of the directory that holds it (NtOpenFile with a
// root directory), reached from the scanned directory the way the scan reaches it. A reparse
// point (symbolic link, junction, mount point) is never followed: on the way it stops the walk,
// as the entry it goes as itself. Each handle is checked against what the directory listing said
// about the name (identity and reparse attribute), so that a name swapped since, or a system that
// resolves a link although asked not to, never leads a delete outside.
#include "EntryBelow.h"
#include "Platform.h"
#include "WinText.h"

// The system's headers after <windows.h>, which they need first.
#include "Win32.h"

#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <string>
#include <string_view>
#include <vector>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE File, HANDLE Event, PVOID ApcRoutine,
                                               PVOID ApcContext, PIO_STATUS_BLOCK Io, PVOID Info,
                                               ULONG Length, FILE_INFORMATION_CLASS Class,
                                               BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                               BOOLEAN RestartScan);

namespace qm {

namespace {

// A reparse point on the way to an entry, where the walk stops.
constexpr int32_t kLinkOnTheWay = ERROR_CANT_ACCESS_FILE;

// The system resolved a link that was asked for as itself: it cannot be removed as the link.
constexpr int32_t kLinkNotOpenable = ERROR_NOT_SUPPORTED;

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE H) : h_(H) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& O) noexcept : h_(O.h_) { O.h_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& O) noexcept {
    if (this != &O) {
      Reset();
      h_ = O.h_;
      O.h_ = nullptr;
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return h_; }
  HANDLE Release() {
    HANDLE H = h_;
    h_ = nullptr;
    return H;
  }
  void Reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

int32_t FromStatus(NTSTATUS Status) {
  const ULONG Code = RtlNtStatusToDosError(Status);
  return Code == ERROR_SUCCESS ? static_cast<int32_t>(ERROR_GEN_FAILURE)
                               : static_cast<int32_t>(Code);
}

int32_t LastError() {
  const DWORD Code = GetLastError();
  return Code == ERROR_SUCCESS ? static_cast<int32_t>(ERROR_GEN_FAILURE)
                               : static_cast<int32_t>(Code);
}

// What a directory listing says about one name.
struct Listed {
  std::wstring Name;
  ULONG Attributes = 0;
  int64_t Id = 0;    // the file's number on its volume; 0 where the file system has none
  int64_t Size = 0;  // a file's length

  bool IsDir() const { return (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsLink() const { return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// Opens Name relative to the directory At (At itself when Name is empty). 0 or the error code.
int32_t OpenAt(HANDLE At, std::wstring_view Name, ACCESS_MASK Access, ULONG Share, ULONG Options,
               UniqueHandle& Out) {
  UNICODE_STRING Text;
  Text.Buffer = const_cast<wchar_t*>(Name.data());
  Text.Length = Text.MaximumLength = static_cast<USHORT>(Name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES Attributes;
  InitializeObjectAttributes(&Attributes, &Text, OBJ_CASE_INSENSITIVE, At, nullptr);
  IO_STATUS_BLOCK Io{};
  HANDLE H = nullptr;
  const NTSTATUS Status =
      NtOpenFile(&H, Access | SYNCHRONIZE, &Attributes, &Io, Share,
                 Options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT);
  if (!NT_SUCCESS(Status)) return FromStatus(Status);
  Out = UniqueHandle(H);
  return 0;
}

// Reads the listing of the directory Dir on a handle of its own (a listing's name filter stays
// with its handle), all names or only those matching Mask. Leaves out "." and "..".
int32_t ReadListing(HANDLE Dir, std::wstring_view Mask, std::vector<Listed>& Out) {
  UniqueHandle List;
  if (const int32_t Error =
          OpenAt(Dir, L"", FILE_LIST_DIRECTORY, kShareAll, FILE_DIRECTORY_FILE, List);
      Error != 0)
    return Error;
  UNICODE_STRING MaskText;
  MaskText.Buffer = const_cast<wchar_t*>(Mask.data());
  MaskText.Length = MaskText.MaximumLength = static_cast<USHORT>(Mask.size() * sizeof(wchar_t));
  std::vector<LONGLONG> Buffer(8192);  // 64 KB, aligned for the records
  for (bool First = true;; First = false) {
    IO_STATUS_BLOCK Io{};
    const NTSTATUS Status = NtQueryDirectoryFile(
        List.Get(), nullptr, nullptr, nullptr, &Io, Buffer.data(),
        static_cast<ULONG>(Buffer.size() * sizeof(LONGLONG)), FileIdFullDirectoryInformation, FALSE,
        First && !Mask.empty() ? &MaskText : nullptr, First);
    if (Status == static_cast<NTSTATUS>(0x80000006L) /* STATUS_NO_MORE_FILES */ ||
        Status == static_cast<NTSTATUS>(0xC000000FL) /* STATUS_NO_SUCH_FILE */)
      return 0;
    if (!NT_SUCCESS(Status)) return FromStatus(Status);
    // FILE_ID_FULL_DIR_INFORMATION, which the SDK headers leave to the driver kit.
    struct Record {
      ULONG NextEntryOffset;
      ULONG FileIndex;
      LARGE_INTEGER Times[4];
      LARGE_INTEGER EndOfFile;
      LARGE_INTEGER AllocationSize;
      ULONG FileAttributes;
      ULONG FileNameLength;
      ULONG EaSize;
      LARGE_INTEGER FileId;
      WCHAR FileName[1];
    };
    const auto* Bytes = reinterpret_cast<const char*>(Buffer.data());
    for (size_t Off = 0;;) {
      const auto* R = reinterpret_cast<const Record*>(Bytes + Off);
      const std::wstring_view Name(R->FileName, R->FileNameLength / sizeof(wchar_t));
      if (Name != L"." && Name != L"..")
        Out.push_back(Listed{std::wstring(Name), R->FileAttributes, R->FileId.QuadPart,
                             R->EndOfFile.QuadPart});
      if (R->NextEntryOffset == 0) break;
      Off += R->NextEntryOffset;
    }
  }
}

// The listing's record of Name in Dir: 0, or ERROR_FILE_NOT_FOUND when it has none.
int32_t LookUp(HANDLE Dir, const std::wstring& Name, Listed& Out) {
  std::vector<Listed> Found;
  if (const int32_t Error = ReadListing(Dir, Name, Found); Error != 0) return Error;
  // The filter ignores case; where names differ only in case, the exact one is meant.
  for (Listed& L : Found) {
    if (L.Name == Name) {
      Out = std::move(L);
      return 0;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

struct HandleFacts {
  ULONG Attributes = 0;
  int64_t Id = 0;
  DWORD Volume = 0;
};

TFileIdentity IdentityOf(const HandleFacts& Facts) {
  return TFileIdentity{Facts.Volume, static_cast<uint64_t>(Facts.Id), true};
}

int32_t FactsOf(HANDLE H, HandleFacts& Out) {
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!GetFileInformationByHandle(H, &Info)) return LastError();
  Out.Attributes = Info.dwFileAttributes;
  Out.Id =
      static_cast<int64_t>((static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow);
  Out.Volume = Info.dwVolumeSerialNumber;
  return 0;
}

// The path of the file that H is open on, as the system names it; empty when it cannot say.
std::wstring PathOfHandle(HANDLE H) {
  for (const DWORD Volume : {VOLUME_NAME_NT, VOLUME_NAME_DOS}) {
    std::wstring Path(512, L'\0');
    for (;;) {
      const DWORD Len = GetFinalPathNameByHandleW(H, Path.data(), static_cast<DWORD>(Path.size()),
                                                  FILE_NAME_OPENED | Volume);
      if (Len == 0) break;
      if (Len < Path.size()) {
        Path.resize(Len);
        return Path;
      }
      Path.resize(Len + 1);
    }
  }
  return {};
}

// Whether H is open on the entry Name of the directory Dir itself. A system may hand out the
// target of a link although asked for the link (Wine 8 does, even for a link to a file that its
// listing shows as a plain file): the handle's own path then lies elsewhere.
bool IsOpenOnEntry(HANDLE Dir, const std::wstring& Name, HANDLE H) {
  std::wstring Expected = PathOfHandle(Dir);
  const std::wstring Got = PathOfHandle(H);
  if (Expected.empty() || Got.empty()) return false;
  if (Expected.back() != L'\\') Expected += L'\\';
  Expected += Name;
  return CompareStringOrdinal(Expected.data(), static_cast<int>(Expected.size()), Got.data(),
                              static_cast<int>(Got.size()), TRUE) == CSTR_EQUAL;
}

// Opens the listed entry E of Dir as itself (a reparse point as the point), and checks that
// the handle is that entry and lies on Volume. 0 or the error code.
int32_t OpenListed(HANDLE Dir, const Listed& E, ACCESS_MASK Access, ULONG Share, DWORD Volume,
                   UniqueHandle& Out) {
  const ULONG Kind = E.IsLink() ? 0 : (E.IsDir() ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE);
  if (const int32_t Error = OpenAt(Dir, E.Name, Access | FILE_READ_ATTRIBUTES, Share,
                                   Kind | FILE_OPEN_REPARSE_POINT, Out);
      Error != 0)
    return Error;
  HandleFacts Facts;
  if (const int32_t Error = FactsOf(Out.Get(), Facts); Error != 0) return Error;
  const bool WasLink = E.IsLink();
  const bool IsLink = (Facts.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  int32_t Error = 0;
  if ((WasLink && !IsLink) || !IsOpenOnEntry(Dir, E.Name, Out.Get()))
    Error = kLinkNotOpenable;  // the system went through a link
  else if (IsLink != WasLink || (E.Id != 0 && Facts.Id != 0 && E.Id != Facts.Id))
    Error = ERROR_FILE_NOT_FOUND;  // not the entry listed a moment ago
  else if (Facts.Volume != Volume)
    Error = kCrossVolumeCode;
  if (Error != 0) Out.Reset();
  return Error;
}

// Where an entry lies below the scanned directory.
struct EntryPlace {
  std::string Root;                 // the scanned directory, ending with '\'
  std::vector<std::wstring> Parts;  // the names from the root down to the entry
  std::string Path;                 // the entry's full path, without a trailing '\'

  // The path of the directory made of the first N parts, ending with '\'.
  std::string DirPath(size_t N) const {
    std::string P = Root;
    for (size_t I = 0; I < N; ++I) P += win::Utf8FromWide(Parts[I]) + '\\';
    return P;
  }
  std::string ParentPath() const { return DirPath(Parts.size() - 1); }
};

// 0, or ERROR_INVALID_PARAMETER when EntryPath is not made of plain names strictly below
// RootPath (a name with a colon would address a stream of a file).
int32_t PlaceEntry(const std::string& RootPath, const std::string& EntryPath, EntryPlace& Place) {
  const auto Names = NamesBelow(RootPath, EntryPath, '\\', ":/");
  if (!Names) return ERROR_INVALID_PARAMETER;
  Place.Root = RootPath;
  if (!EndsWithPathDelim(Place.Root)) Place.Root += '\\';
  for (const std::string_view Name : *Names) Place.Parts.push_back(win::WideFromUtf8(Name));
  // The names follow each other in EntryPath, one separator apart.
  const std::string_view Last = Names->back();
  Place.Path = Place.Root + std::string(Names->front().data(), Last.data() + Last.size());
  return 0;
}

// The scanned directory, opened by its path as the scan opens it, and the walk below it.
class ScanRoot {
 public:
  explicit ScanRoot(const std::string& Root) {
    const HANDLE H = CreateFileW(
        win::WideFromUtf8(Root).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (H == INVALID_HANDLE_VALUE) {
      error_ = LastError();
      return;
    }
    handle_ = UniqueHandle(H);
    HandleFacts Facts;
    error_ = FactsOf(H, Facts);
    volume_ = Facts.Volume;
    if (error_ == 0) identity_ = IdentityOf(Facts);
  }

  int32_t Error() const { return error_; }
  HANDLE Handle() const { return handle_.Get(); }
  DWORD Volume() const { return volume_; }
  // The identity of the directory open now at the root's path.
  const TFileIdentity& Identity() const { return identity_; }

  // Opens the directory of the first N parts of Place, one name at a time from the root. Share
  // leaves out FILE_SHARE_DELETE where the directories on the way must stay where they are while
  // the handles are open. On failure, Reached tells how many parts were opened.
  int32_t OpenDir(const EntryPlace& Place, size_t N, ULONG Share, std::vector<UniqueHandle>& Chain,
                  size_t& Reached) const {
    Reached = 0;
    HANDLE At = handle_.Get();
    for (size_t I = 0; I < N; ++I) {
      Listed E;
      int32_t Error = LookUp(At, Place.Parts[I], E);
      if (Error == ERROR_FILE_NOT_FOUND && I + 1 < N) Error = ERROR_PATH_NOT_FOUND;
      if (Error == 0 && E.IsLink()) Error = kLinkOnTheWay;
      if (Error == 0 && !E.IsDir()) Error = ERROR_DIRECTORY;
      UniqueHandle Next;
      if (Error == 0) Error = OpenListed(At, E, FILE_LIST_DIRECTORY, Share, volume_, Next);
      if (Error != 0) return Error;
      Chain.push_back(std::move(Next));
      At = Chain.back().Get();
      Reached = I + 1;
    }
    return 0;
  }

 private:
  UniqueHandle handle_;
  int32_t error_ = 0;
  DWORD volume_ = 0;
  TFileIdentity identity_;
};

// The entries of the listed entry E of Dir, E included, counted as the scan counts them: a
// directory is entered unless it is a reparse point or on another volume. Stops once past Limit.
int64_t CountEntries(HANDLE Dir, const Listed& E, DWORD Volume, int64_t Limit) {
  int64_t Count = 1;
  if (!E.IsDir() || E.IsLink()) return Count;
  struct Level {
    UniqueHandle Handle;
    std::vector<Listed> SubDirs;
  };
  std::vector<Level> Stack;
  const auto Enter = [&](HANDLE At, const Listed& Sub) {
    UniqueHandle H;
    if (OpenListed(At, Sub, FILE_LIST_DIRECTORY, kShareAll, Volume, H) != 0) return;
    std::vector<Listed> Names;
    if (ReadListing(H.Get(), L"", Names) != 0) return;
    Count += static_cast<int64_t>(Names.size());
    Level L{std::move(H), {}};
    for (Listed& N : Names)
      if (N.IsDir() && !N.IsLink()) L.SubDirs.push_back(std::move(N));
    Stack.push_back(std::move(L));
  };
  Enter(Dir, E);
  while (!Stack.empty() && Count <= Limit) {
    if (Stack.back().SubDirs.empty()) {
      Stack.pop_back();
      continue;
    }
    const Listed Sub = std::move(Stack.back().SubDirs.back());
    Stack.back().SubDirs.pop_back();
    Enter(Stack.back().Handle.Get(), Sub);
  }
  return Count;
}

bool MarkForDeletion(HANDLE H) {
  FILE_DISPOSITION_INFO Dispose{TRUE};
  return SetFileInformationByHandle(H, FileDispositionInfo, &Dispose, sizeof Dispose) != 0;
}

// Marks the listed entry E of Dir, open as H, for deletion: it goes when the handle closes. A
// read-only entry loses that attribute first, as the user asked for it to go: through H where
// the system allows it (Wine), else through a handle opened for it (Windows, where asking for
// that access up front would fail on a file without write permission under Wine).
int32_t DeleteByHandle(HANDLE Dir, const Listed& E, HANDLE H, DWORD Volume) {
  if (MarkForDeletion(H)) return 0;
  const int32_t Error = LastError();
  FILE_BASIC_INFO Basic{};
  if (!GetFileInformationByHandleEx(H, FileBasicInfo, &Basic, sizeof Basic) ||
      (Basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    return Error;
  FILE_BASIC_INFO Writable = Basic;
  Writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (Writable.FileAttributes == 0) Writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  HANDLE Via = H;
  UniqueHandle Attributes;
  if (!SetFileInformationByHandle(Via, FileBasicInfo, &Writable, sizeof Writable)) {
    if (OpenListed(Dir, E, FILE_WRITE_ATTRIBUTES, kShareAll, Volume, Attributes) != 0) return Error;
    Via = Attributes.Get();
    if (!SetFileInformationByHandle(Via, FileBasicInfo, &Writable, sizeof Writable)) return Error;
  }
  if (MarkForDeletion(H)) return 0;
  const int32_t Second = LastError();
  SetFileInformationByHandle(Via, FileBasicInfo, &Basic, sizeof Basic);
  return Second;
}

// 0 when the name Name of Dir is gone after its deletion, else why it is still there: marked
// but held open by someone else, or refused where the system only says so when it closes the
// handle (Wine, when the directory may not be changed).
int32_t LeftBehind(HANDLE Dir, const std::wstring& Name) {
  Listed Still;
  const int32_t Look = LookUp(Dir, Name, Still);
  if (Look == ERROR_FILE_NOT_FOUND) return 0;
  if (Look != 0) return Look;
  UniqueHandle H;
  const int32_t Open =
      OpenAt(Dir, Name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN_REPARSE_POINT, H);
  return Open == ERROR_DELETE_PENDING ? Open : ERROR_ACCESS_DENIED;
}

constexpr ACCESS_MASK kRemoveAccess = DELETE;

// Removes the listed entry E of Dir with everything below it, depth first without recursion.
// Reports the first failure in Out and goes on with the rest; true when E itself is gone.
class TreeRemover {
 public:
  TreeRemover(const ScanRoot& Root, TRemoveOutcome& Out) : Root_(Root), Out_(Out) {}

  bool Run(HANDLE Dir, const Listed& E, const std::string& Path) {
    if (!E.IsDir() || E.IsLink()) return RemoveOne(Dir, E, Path) && Verify(Dir, E, Path);
    UniqueHandle Top;
    if (const int32_t Error =
            OpenListed(Dir, E, kRemoveAccess | FILE_LIST_DIRECTORY, kShareAll, Root_.Volume(), Top);
        Error != 0) {
      Fail(Error, Path + '\\');
      return false;
    }
    Frames_.push_back(Frame{std::move(Top), E, Path + '\\', {}});
    if (!Enter()) Frames_.back().Failed = true;
    while (!Frames_.empty()) {
      Frame& F = Frames_.back();
      if (!F.SubDirs.empty()) {
        const Listed Sub = std::move(F.SubDirs.back());
        F.SubDirs.pop_back();
        const std::string SubPath = F.Path + win::Utf8FromWide(Sub.Name) + '\\';
        UniqueHandle H;
        if (const int32_t Error =
                OpenListed(F.Handle.Get(), Sub, kRemoveAccess | FILE_LIST_DIRECTORY, kShareAll,
                           Root_.Volume(), H);
            Error != 0) {
          Fail(Error, SubPath);
          F.Failed = true;
          continue;
        }
        Frames_.push_back(Frame{std::move(H), Sub, SubPath, {}});
        if (!Enter()) Frames_.back().Failed = true;
        continue;
      }
      // Everything below is gone, or stays for a reason already reported.
      const HANDLE Parent = Frames_.size() == 1 ? Dir : Frames_[Frames_.size() - 2].Handle.Get();
      bool Gone = false;
      if (!F.Failed) {
        const int32_t Error = DeleteByHandle(Parent, F.Self, F.Handle.Get(), Root_.Volume());
        if (Error != 0) Fail(Error, F.Path);
        Gone = Error == 0;
      }
      const Listed Self = std::move(F.Self);
      const std::string FramePath = std::move(F.Path);
      Frames_.pop_back();  // closing the handle removes the directory
      if (Gone) Gone = Verify(Parent, Self, FramePath);
      if (Frames_.empty()) return Gone;
      if (!Gone) Frames_.back().Failed = true;
    }
    return false;
  }

 private:
  struct Frame {
    UniqueHandle Handle;
    Listed Self;
    std::string Path;  // ends with '\\'
    std::vector<Listed> SubDirs;
    bool Failed = false;  // something inside stays, so the directory stays too
  };

  void Fail(int32_t Code, std::string Path) {
    if (Out_.Code != 0) {
      ++Out_.MoreFailures;
      return;
    }
    Out_.Code = Code;
    Out_.FailedPath = std::move(Path);
  }

  // Whether E, deleted from Dir a moment ago, is really gone; reports it when not.
  bool Verify(HANDLE Dir, const Listed& E, const std::string& Path) {
    const int32_t Error = LeftBehind(Dir, E.Name);
    if (Error != 0) Fail(Error, E.IsDir() && !Path.ends_with('\\') ? Path + '\\' : Path);
    return Error == 0;
  }

  // Removes what is no directory (a reparse point as itself) in the directory just entered and
  // keeps its subdirectories for later; false when anything stays. What went is checked by
  // reading the directory again, once for all.
  bool Enter() {
    Frame& F = Frames_.back();
    std::vector<Listed> Names;
    if (const int32_t Error = ReadListing(F.Handle.Get(), L"", Names); Error != 0) {
      Fail(Error, F.Path);
      return false;
    }
    bool AllGone = true;
    std::vector<const Listed*> Removed;
    for (Listed& N : Names) {
      if (N.IsDir() && !N.IsLink())
        F.SubDirs.push_back(N);
      else if (RemoveOne(F.Handle.Get(), N, F.Path + win::Utf8FromWide(N.Name)))
        Removed.push_back(&N);
      else
        AllGone = false;
    }
    if (Removed.empty()) return AllGone;
    std::vector<Listed> Left;
    if (const int32_t Error = ReadListing(F.Handle.Get(), L"", Left); Error != 0) {
      Fail(Error, F.Path);
      return false;
    }
    for (const Listed* N : Removed) {
      for (const Listed& L : Left) {
        if (L.Name == N->Name) {
          AllGone = Verify(F.Handle.Get(), *N, F.Path + win::Utf8FromWide(N->Name)) && AllGone;
          break;
        }
      }
    }
    return AllGone;
  }

  // Deletes a file or a reparse point; true when the system took the request.
  bool RemoveOne(HANDLE Dir, const Listed& E, const std::string& Path) {
    UniqueHandle H;
    int32_t Error = OpenListed(Dir, E, kRemoveAccess, kShareAll, Root_.Volume(), H);
    if (Error == 0) Error = DeleteByHandle(Dir, E, H.Get(), Root_.Volume());
    // Named as the result names it: a link to a directory is listed, and scanned, as one.
    if (Error != 0) Fail(Error, E.IsDir() ? Path + '\\' : Path);
    return Error == 0;
  }

  const ScanRoot& Root_;
  TRemoveOutcome& Out_;
  std::vector<Frame> Frames_;
};

// SHFileOperation answers with codes of its own for some failures; the system's code for each.
int32_t ShellOperationError(int Result) {
  switch (Result) {
    case 0x71:   // DE_SAMEFILE
    case 0x7C:   // DE_INVALIDFILES
    case 0x402:  // an unknown error on the source
      return ERROR_FILE_NOT_FOUND;
    case 0x78:  // DE_ACCESSDENIEDSRC
      return ERROR_ACCESS_DENIED;
    case 0x75:  // DE_OPCANCELLED
      return ERROR_CANCELLED;
    default:  // below the shell's own codes it answers with the system's
      return Result > 0 && Result < 0x70 ? Result : ERROR_GEN_FAILURE;
  }
}

// The recycle bin of the volume that holds Path, where Windows keeps it.
std::string RecycleBinOf(const std::string& Path) {
  return VolumeRoot(Path) + "$Recycle.Bin\\";
}

// Moves the entry into the recycle bin, where the user can restore it. The shell takes a path,
// not a handle: the directories on the way are held open without sharing deletion, so that none
// of them is renamed or replaced while it works, and the entry is checked to open as itself, as
// listed. Where the shell cannot recycle an entry it deletes it instead, going through links
// (Wine does): a link the system will not open as itself is therefore refused, as for a delete,
// a volume without a recycle bin is refused, and otherwise the shell asks the user before
// deleting anything for good.
void MoveIntoRecycleBin(HANDLE Parent, const Listed& E, const EntryPlace& Place, DWORD Volume,
                        TRemoveOutcome& Out) {
  Out.FailedPath = Place.Path;
  {
    UniqueHandle Self;
    if (const int32_t Error = OpenListed(Parent, E, 0, kShareAll, Volume, Self); Error != 0) {
      Out.Code = Error;
      return;
    }
  }
  SHQUERYRBINFO Bin{};
  Bin.cbSize = sizeof Bin;
  if (FAILED(SHQueryRecycleBinW(win::WideFromUtf8(VolumeRoot(Place.Path)).c_str(), &Bin))) {
    Out.Code = ERROR_NOT_SUPPORTED;
    return;
  }
  std::wstring From = win::WideFromUtf8(Place.Path);
  From.push_back(L'\0');  // the list ends with an empty name
  SHFILEOPSTRUCTW Op{};
  Op.wFunc = FO_DELETE;
  Op.pFrom = From.c_str();
  Op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI;
  const int Result = SHFileOperationW(&Op);
  Listed Still;
  const int32_t Look = LookUp(Parent, E.Name, Still);
  Out.Removed = Look == ERROR_FILE_NOT_FOUND;
  if (Out.Removed) {
    Out.FailedPath.clear();
    return;
  }
  Out.Code = Result != 0 ? ShellOperationError(Result)
                         : (Op.fAnyOperationsAborted ? ERROR_CANCELLED : ERROR_GEN_FAILURE);
}

enum class Action { Delete, Trash };

TRemoveOutcome Remove(const std::string& RootPath, const std::string& EntryPath,
                      const TRemoveExpect& Expect, Action What) {
  TRemoveOutcome Out;
  EntryPlace Place;
  if (const int32_t Error = PlaceEntry(RootPath, EntryPath, Place); Error != 0) {
    Out.Code = Error;
    Out.FailedPath = EntryPath;
    return Out;
  }
  const ScanRoot Root(Place.Root);
  if (Root.Error() != 0) {
    Out.Code = Root.Error();
    Out.FailedPath = Place.Root;
    Out.DeepestExisting = Place.Root;
    return Out;
  }
  // A scanned directory moved away and replaced (by a junction to elsewhere, say) is not walked
  // into: none of what lies there was scanned.
  if (!Expect.Root.Known || Root.Identity() != Expect.Root) {
    Out.Changed = TDiskChange::Root;
    Out.FailedPath = Place.Root;
    return Out;
  }
  std::vector<UniqueHandle> Chain;
  size_t Reached = 0;
  const size_t Depth = Place.Parts.size() - 1;
  const ULONG Share = What == Action::Trash ? FILE_SHARE_READ | FILE_SHARE_WRITE : kShareAll;
  if (const int32_t Error = Root.OpenDir(Place, Depth, Share, Chain, Reached); Error != 0) {
    Out.Code = Error;
    Out.FailedPath = Place.DirPath(Reached + 1);
    Out.DeepestExisting = Place.DirPath(Reached);
    return Out;
  }
  const HANDLE Parent = Chain.empty() ? Root.Handle() : Chain.back().Get();
  Listed E;
  if (const int32_t Error = LookUp(Parent, Place.Parts.back(), E); Error != 0) {
    Out.Code = Error;
    Out.FailedPath = Place.Path;
  } else if (E.IsDir() != Expect.IsDir ||
             (Expect.IsDir &&
              CountEntries(Parent, E, Root.Volume(), Expect.EntryCount) > Expect.EntryCount)) {
    // Not what the confirmation named: nothing is done, and the parent is looked at again.
    Out.Changed = TDiskChange::Entry;
    Out.FailedPath = Place.Path;
  } else if (What == Action::Trash) {
    MoveIntoRecycleBin(Parent, E, Place, Root.Volume(), Out);
    if (Out.Removed) Out.TrashDirInScan = TrashDirInsideScan(Place.Root, Place.Path);
  } else {
    Out.Removed = TreeRemover(Root, Out).Run(Parent, E, Place.Path);
  }
  if (Out.FailedPath == Place.Path && E.IsDir()) Out.FailedPath += '\\';
  // What is left of a directory is scanned again from the directory itself.
  Out.DeepestExisting = Place.ParentPath();
  Listed Left;
  if (!Out.Removed && Out.Changed == TDiskChange::None &&
      LookUp(Parent, Place.Parts.back(), Left) == 0 && Left.IsDir() && !Left.IsLink())
    Out.DeepestExisting = Place.Path + '\\';
  return Out;
}

}  // namespace

TRemoveOutcome DeletePermanently(const std::string& RootPath, const std::string& EntryPath,
                                 const TRemoveExpect& Expect) {
  return Remove(RootPath, EntryPath, Expect, Action::Delete);
}

TRemoveOutcome MoveToTrash(const std::string& RootPath, const std::string& EntryPath,
                           const TRemoveExpect& Expect) {
  return Remove(RootPath, EntryPath, Expect, Action::Trash);
}

TFileIdentity DirectoryIdentity(const std::string& Path) {
  const UniqueHandle H(CreateFileW(win::WideFromUtf8(Path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  HandleFacts Facts;
  if (H.Get() == INVALID_HANDLE_VALUE || FactsOf(H.Get(), Facts) != 0 ||
      (Facts.Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return {};
  return IdentityOf(Facts);
}

// The recycle bin lies at the top of each volume: inside the scan only when the scanned
// directory is that top, and only where it exists (Wine keeps its recycle bin elsewhere).
std::string TrashDirInsideScan(const std::string& RootPath, const std::string& EntryPath) {
  EntryPlace Place;
  if (PlaceEntry(RootPath, EntryPath, Place) != 0) return {};
  const std::string Bin = RecycleBinOf(Place.Path);
  if (!Bin.starts_with(Place.Root) || DirectoryError(Bin) != 0) return {};
  return Bin;
}

int32_t DirectoryBelowError(const std::string& RootPath, const std::string& DirPath) {
  EntryPlace Place;
  if (const int32_t Error = PlaceEntry(RootPath, DirPath, Place); Error != 0) return Error;
  const ScanRoot Root(Place.Root);
  if (Root.Error() != 0) return Root.Error();
  std::vector<UniqueHandle> Chain;
  size_t Reached = 0;
  return Root.OpenDir(Place, Place.Parts.size(), kShareAll, Chain, Reached);
}

namespace {

HANDLE AsHandle(intptr_t Handle) {
  return reinterpret_cast<HANDLE>(Handle);
}

// Makes the folders of Path that are missing, from the top down (a drive or a share's root is
// never made). 0, or the code of the first failure that is not "already there".
int32_t MakeFolders(const std::wstring& Path) {
  for (size_t End = Path.find_first_of(L"\\/", 0);; End = Path.find_first_of(L"\\/", End + 1)) {
    const std::wstring Part = Path.substr(0, End);
    if (!Part.empty() && Part.back() != L':' &&
        Part.find_first_not_of(L"\\/") != std::wstring::npos &&
        !CreateDirectoryW(Part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED)  // a share's root or a folder above ours
      return LastError();
    if (End == std::wstring::npos) return 0;
  }
}

}  // namespace

std::string UserStateDirectory() {
  wchar_t Path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                       SHGFP_TYPE_CURRENT, Path) != S_OK ||
      Path[0] == L'\0')
    return {};
  std::string Text = win::Utf8FromWide(Path);
  if (Text.back() != '\\') Text += '\\';
  return Text;
}

FolderHandle::~FolderHandle() {
  if (Handle_ != -1) CloseHandle(AsHandle(Handle_));
}

int32_t FolderHandle::Open(const std::string& Parent, const std::string& Name, bool Create) {
  const std::wstring Wide = win::WideFromUtf8(Name);
  if (Wide.empty() || Wide == L"." || Wide == L".." ||
      Wide.find_first_of(L"\\/:") != std::wstring::npos)
    return ERROR_INVALID_PARAMETER;
  const std::wstring Above = win::WideFromUtf8(Parent.empty() ? "." : Parent);
  if (Create) {
    if (const int32_t Error = MakeFolders(Above); Error != 0) return Error;
  }
  const UniqueHandle AboveH(CreateFileW(Above.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                        kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (AboveH.Get() == INVALID_HANDLE_VALUE) return LastError();
  HandleFacts AboveFacts;
  if (const int32_t Error = FactsOf(AboveH.Get(), AboveFacts); Error != 0) return Error;
  // CreateDirectory never follows a link at the last name: it finds the name taken.
  if (Create) {
    std::wstring Made = Above;
    if (Made.back() != L'\\' && Made.back() != L'/') Made += L'\\';
    if (!CreateDirectoryW((Made + Wide).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return LastError();
  }
  Listed E;
  if (const int32_t Error = LookUp(AboveH.Get(), Wide, E); Error != 0) return Error;
  if (E.IsLink() || !E.IsDir()) return ERROR_DIRECTORY;
  UniqueHandle Folder;
  if (const int32_t Error =
          OpenListed(AboveH.Get(), E, FILE_LIST_DIRECTORY, kShareAll, AboveFacts.Volume, Folder);
      Error != 0)
    return Error;
  if (Handle_ != -1) CloseHandle(AsHandle(Handle_));
  Handle_ = reinterpret_cast<intptr_t>(Folder.Release());
  return 0;
}

int32_t FolderHandle::List(std::vector<TFolderItem>& Out) const {
  if (Handle_ == -1) return ERROR_INVALID_HANDLE;
  std::vector<Listed> Names;
  if (const int32_t Error = ReadListing(AsHandle(Handle_), L"", Names); Error != 0) return Error;
  for (const Listed& L : Names) {
    const TFolderItemKind Kind = L.IsLink()  ? TFolderItemKind::Link
                                 : L.IsDir() ? TFolderItemKind::Folder
                                             : TFolderItemKind::File;
    Out.push_back(
        TFolderItem{win::Utf8FromWide(L.Name), Kind, Kind == TFolderItemKind::File ? L.Size : 0});
  }
  return 0;
}

int32_t FolderHandle::RemoveFile(const std::string& Name) const {
  if (Handle_ == -1) return ERROR_INVALID_HANDLE;
  const std::wstring Wide = win::WideFromUtf8(Name);
  if (Wide.empty() || Wide.find_first_of(L"\\/:") != std::wstring::npos)
    return ERROR_INVALID_PARAMETER;
  const HANDLE Dir = AsHandle(Handle_);
  HandleFacts Facts;
  if (const int32_t Error = FactsOf(Dir, Facts); Error != 0) return Error;
  Listed E;
  if (const int32_t Error = LookUp(Dir, Wide, E); Error != 0) return Error;
  if (E.IsLink() || E.IsDir()) return kNotRegularFileCode;
  UniqueHandle H;
  // A link that the listing showed as a file (Wine's links to files) is left as a link.
  if (const int32_t Error = OpenListed(Dir, E, DELETE, kShareAll, Facts.Volume, H); Error != 0)
    return Error == kLinkNotOpenable ? kNotRegularFileCode : Error;
  if (const int32_t Error = DeleteByHandle(Dir, E, H.Get(), Facts.Volume); Error != 0) return Error;
  H.Reset();
  return LeftBehind(Dir, Wide);
}

}  // namespace qm
