// ReplaceFileWith on Windows: a new file created beside the target (CREATE_NEW, no reparse point
// followed) and moved over it. The replaced file's attributes are kept, read-only included; its
// permissions are not copied: the new file takes the folder's inherited ones.
#include "FileReplace.h"
#include "Platform.h"
#include "WinText.h"

// The system's headers after <windows.h>, which they need first.
#include "Win32.h"

#include <memory>
#include <string>
#include <utility>

namespace qm {
namespace {

enum class TargetKind { None, Regular, Link };

struct Target {
  std::string DirShown;  // the folder as errors name it, ending with the separator
  std::wstring Dir;      // the same for the system
  std::string Name;
  std::wstring Path;
  TargetKind Kind = TargetKind::None;
  DWORD Attributes = 0;  // of a regular file
};

FileReplaceError Failure(const std::string& Where, DWORD Err) {
  return FileReplaceError(Where + ": " + SysErrorMessage(static_cast<int32_t>(Err)));
}

bool IsDir(DWORD Attributes) {
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Target Examine(const std::string& Path) {
  Target T;
  size_t Split = Path.find_last_of("\\/");
  if (Split == std::string::npos && Path.size() >= 2 && Path[1] == ':') Split = 1;
  T.DirShown = Split == std::string::npos ? ".\\" : Path.substr(0, Split + 1);
  T.Name = Split == std::string::npos ? Path : Path.substr(Split + 1);
  if (T.Name.empty() || T.Name == "." || T.Name == "..")
    throw FileReplaceError(Path + " is a directory");
  T.Dir = win::WideFromUtf8(T.DirShown);
  T.Path = win::WideFromUtf8(Path);
  const DWORD DirAttributes = GetFileAttributesW(T.Dir.c_str());
  if (DirAttributes == INVALID_FILE_ATTRIBUTES) throw Failure(T.DirShown, GetLastError());
  if (!IsDir(DirAttributes)) throw Failure(T.DirShown, ERROR_DIRECTORY);
  // The attributes of the name itself: a reparse point is not followed.
  const DWORD Attributes = GetFileAttributesW(T.Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD Err = GetLastError();
    if (Err != ERROR_FILE_NOT_FOUND) throw Failure(Path, Err);
  } else if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    T.Kind = TargetKind::Link;
  } else if (IsDir(Attributes)) {
    throw FileReplaceError(Path + " is a directory");
  } else {
    T.Kind = TargetKind::Regular;
    T.Attributes = Attributes;
  }
  return T;
}

class TempFile {
 public:
  explicit TempFile(std::wstring Path) : Path_(std::move(Path)) {}
  ~TempFile() {
    if (Handle_ != INVALID_HANDLE_VALUE) CloseHandle(Handle_);
    if (!Path_.empty()) DeleteFileW(Path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  bool Create() {
    Handle_ = CreateFileW(Path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (Handle_ == INVALID_HANDLE_VALUE) Path_.clear();
    return Handle_ != INVALID_HANDLE_VALUE;
  }
  HANDLE Handle() const { return Handle_; }
  bool Close() {
    const bool Ok = CloseHandle(Handle_) != 0;
    Handle_ = INVALID_HANDLE_VALUE;
    return Ok;
  }
  const std::wstring& Path() const { return Path_; }
  void Keep() { Path_.clear(); }

 private:
  std::wstring Path_;
  HANDLE Handle_ = INVALID_HANDLE_VALUE;
};

int32_t PutAll(HANDLE File, const char* Data, size_t Size) {
  while (Size != 0) {
    const DWORD Chunk = Size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Size);
    DWORD Done = 0;
    if (!WriteFile(File, Data, Chunk, &Done, nullptr)) return static_cast<int32_t>(GetLastError());
    if (Done == 0) return ERROR_WRITE_FAULT;
    Data += Done;
    Size -= Done;
  }
  return 0;
}

constexpr int kNameTries = 8;
// What the new file keeps of the replaced one's attributes; read-only is set after the move.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

void ReplaceFileWith(const std::string& Path, const std::function<void(std::ostream&)>& Write) {
  const Target T = Examine(Path);
  std::unique_ptr<TempFile> Temp;
  for (int Try = 0; Try < kNameTries && !Temp; ++Try) {
    auto Candidate = std::make_unique<TempFile>(T.Dir + win::WideFromUtf8(TempNameBeside(T.Name)));
    if (Candidate->Create()) {
      Temp = std::move(Candidate);
    } else if (const DWORD Err = GetLastError();
               Err != ERROR_FILE_EXISTS && Err != ERROR_ALREADY_EXISTS) {
      throw Failure(T.DirShown, Err);
    }
  }
  if (!Temp) throw Failure(T.DirShown, ERROR_FILE_EXISTS);
  const HANDLE File = Temp->Handle();
  WriteThrough([File](const char* Data, size_t Size) { return PutAll(File, Data, Size); }, Write,
               ERROR_WRITE_FAULT);
  if (T.Kind == TargetKind::Regular && (T.Attributes & kKeptAttributes) != 0) {
    FILE_BASIC_INFO Info{};
    Info.FileAttributes = T.Attributes & kKeptAttributes;
    SetFileInformationByHandle(Temp->Handle(), FileBasicInfo, &Info, sizeof Info);
  }
  if (!FlushFileBuffers(Temp->Handle()) || !Temp->Close())
    throw FileReplaceError(SysErrorMessage(static_cast<int32_t>(GetLastError())));
  // A read-only file cannot be replaced as it is: it is made writable for the move and the new
  // file read-only after it.
  const bool ReadOnly =
      T.Kind == TargetKind::Regular && (T.Attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (ReadOnly) SetFileAttributesW(T.Path.c_str(), T.Attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!MoveFileExW(Temp->Path().c_str(), T.Path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD Err = GetLastError();
    if (ReadOnly) SetFileAttributesW(T.Path.c_str(), T.Attributes);
    if (IsDir(GetFileAttributesW(T.Path.c_str()))) throw FileReplaceError(Path + " is a directory");
    throw Failure(Path, Err);
  }
  Temp->Keep();
  if (ReadOnly)
    SetFileAttributesW(T.Path.c_str(), (T.Attributes & kKeptAttributes) | FILE_ATTRIBUTE_READONLY);
}

std::string ReplaceFileProblem(const std::string& Path) {
  try {
    Examine(Path);
  } catch (const FileReplaceError& E) {
    return E.what();
  }
  return {};
}

}  // namespace qm
