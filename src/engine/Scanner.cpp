#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "CompactResult.h"
#include "DoSearchU.h"
#include "EntryEstimate.h"
#include "HardLinks.h"
#include "Platform.h"
#include "SizeOrder.h"
#include "WrapMath.h"

namespace {

// One directory whose listing is open; index 0 of the stack is the scanned directory.
struct TDirFrame {
  std::string Path;
  std::unique_ptr<qm::DirListing> SearchRec;
  int64_t DirSize = 0;
  int64_t DirDataSize = 0;
  uint32_t LastChild = qm::TCompactResult::kNoParent;  // the compact walk's chain of its entries
  // Its own time and owner: from its "." entry where its listing has one, else from its entry in
  // its parent's listing.
  int64_t MTime = qm::DirEntry::kNoMTime;
  uint32_t Owner = qm::DirEntry::kNoOwner;
};

// Keeps them in the compact form: an entry is added with the chain of its directory's entries
// in its Parent field (each points to the one added before it), and when the directory is
// complete, and so has its index, the chain is walked once to point each at it.
class TCompactSink {
 public:
  explicit TCompactSink(qm::TCompactResult& Out) : Out_(Out) {}
  uint32_t Count() const { return static_cast<uint32_t>(Out_.size()); }
  void File(std::string_view Name, const std::string&, TDirFrame& Frame, int64_t Size,
            int64_t DataSize, const qm::DirEntry& Entry) {
    Frame.LastChild = Out_.Add(Name, false, Size, DataSize, Frame.LastChild, Count(),
                               qm::TCompactResult::MTimeOf(Entry.MTime), Entry.Owner);
  }
  void Directory(const std::string& DirPath, const TDirFrame& Frame, TDirFrame* Parent) {
    // Its name with its separator, or for the scanned directory its whole path.
    const std::string_view Name =
        Parent != nullptr ? std::string_view(DirPath).substr(Parent->Path.size()) : DirPath;
    const uint32_t Index =
        Out_.Add(Name, true, Frame.DirSize, Frame.DirDataSize,
                 Parent != nullptr ? Parent->LastChild : qm::TCompactResult::kNoParent, Count(),
                 qm::TCompactResult::MTimeOf(Frame.MTime), Frame.Owner);
    if (Parent != nullptr) Parent->LastChild = Index;
    for (uint32_t K = Frame.LastChild; K != qm::TCompactResult::kNoParent;) {
      const uint32_t Next = Out_[K].Parent;
      Out_[K].Parent = Index;
      K = Next;
    }
  }

 private:
  qm::TCompactResult& Out_;
};

bool IsDotEntry(std::string_view Name) {
  return Name == "." || Name == "..";
}

}  // namespace

// Keeps the walk's entries as the array Search returns: a whole path each.
class TSearchedDrive::TArraySink {
 public:
  explicit TArraySink(TSearchedDrive& Drive) : Drive_(Drive) {}
  uint32_t Count() const { return static_cast<uint32_t>(Drive_.LastItem + 1); }
  void File(std::string_view Name, const std::string& DirPath, TDirFrame&, int64_t Size,
            int64_t DataSize, const qm::DirEntry&) {
    TAllfilesRec& Item = Drive_.NextItem();
    // One allocation per file at most: the slot's own buffer is sized before it is filled.
    Item.Path.reserve(DirPath.size() + Name.size());
    Item.Path.assign(DirPath).append(Name);
    Item.Size = Size;
    Item.DataSize = DataSize;
  }
  void Directory(const std::string& DirPath, const TDirFrame& Frame, TDirFrame*) {
    Drive_.AddItem(DirPath, Frame.DirSize, Frame.DirDataSize);
  }

 private:
  TSearchedDrive& Drive_;
};

void TSearchedDrive::Cancel() {
  Cancelled = true;
}

template <class TSink>
void TSearchedDrive::Walk(const std::string& Path, uint32_t Interval,
                          const TScanProgressEvent& OnProgress, const TFsInfoRec& FsInfo,
                          TSink& Sink) {
  FileCount = 0;
  DirCount = 0;
  TotalSize = 0;
  LastItem = -1;
  Errors.clear();
  Links.clear();
  qm::TLinkIndex Seen;  // the files with several links met so far
  CurrentDir = Path;
  if (!qm::EndsWithPathDelim(CurrentDir)) CurrentDir.push_back(qm::kPathDelim);
  Cancelled = false;

  const std::function<uint32_t()> Tick =
      TickCount ? TickCount : std::function<uint32_t()>(&qm::TickCount);
  const TEntryEstimate Estimate(FsInfo);

  if (OnProgress) OnProgress(*this);
  uint32_t LastTick = Tick();

  // The session outlives every listing on the stack (declared first, destroyed last), and both
  // are released however the scan ends: completed, cancelled or through an exception.
  std::unique_ptr<qm::DirScanSession> Session;
  std::vector<TDirFrame> Stack;
  if (!Cancelled) {
    const std::shared_ptr<qm::DirLister> UsedLister = Lister ? Lister : qm::DefaultDirLister();
    Session = UsedLister->BeginScan(CurrentDir);
  }

  int32_t I = 0;
  bool ToOpen = true;
  qm::DirEntry Entry;
  // The facts of the directory about to be opened, as its parent's listing gives them.
  int64_t ListedMTime = qm::DirEntry::kNoMTime;
  uint32_t ListedOwner = qm::DirEntry::kNoOwner;
  while (!Cancelled && I >= 0) {
    int32_t Code = 0;
    if (ToOpen) {
      if (static_cast<size_t>(I) >= Stack.size()) Stack.resize(static_cast<size_t>(I) + 10);
      TDirFrame& Frame = Stack[static_cast<size_t>(I)];
      Frame.Path = CurrentDir;
      Frame.DirSize = Estimate.Directory();
      Frame.DirDataSize = 0;
      Frame.LastChild = qm::TCompactResult::kNoParent;
      Frame.MTime = ListedMTime;
      Frame.Owner = ListedOwner;
      TotalSize = qm::SatAdd(TotalSize, Frame.DirSize);
      ++DirCount;
      Frame.SearchRec = Session->Open(CurrentDir);
      ToOpen = false;
      Code = Frame.SearchRec->Next(Entry);
    } else {
      Code = Stack[static_cast<size_t>(I)].SearchRec->Next(Entry);
    }

    if (Code != 0) {
      // The listing ended or failed: the directory is complete with what was counted of it.
      if (Code != qm::kNoMoreFiles) AddError(CurrentDir, Code);
      TDirFrame& Frame = Stack[static_cast<size_t>(I)];
      Frame.SearchRec.reset();
      Sink.Directory(CurrentDir, Frame, I > 0 ? &Stack[static_cast<size_t>(I) - 1] : nullptr);
      --I;
      if (I >= 0) {
        TDirFrame& Parent = Stack[static_cast<size_t>(I)];
        Parent.DirSize = qm::SatAdd(Parent.DirSize, Frame.DirSize);
        Parent.DirDataSize = qm::SatAdd(Parent.DirDataSize, Frame.DirDataSize);
        CurrentDir = Parent.Path;
      }
    } else if (IsDotEntry(Entry.Name)) {
      if (Entry.Name.size() == 1) {
        TDirFrame& Frame = Stack[static_cast<size_t>(I)];
        if (Entry.MTime != qm::DirEntry::kNoMTime) Frame.MTime = Entry.MTime;
        if (Entry.Owner != qm::DirEntry::kNoOwner) Frame.Owner = Entry.Owner;
      }
    } else {
      ++FileCount;
      if (Entry.IsDir) {
        ListedMTime = Entry.MTime;
        ListedOwner = Entry.Owner;
        CurrentDir.append(Entry.Name).push_back(qm::kPathDelim);
        ++I;
        ToOpen = true;
      } else {
        int64_t L = Entry.Length;
        int64_t Size = Estimate.File(L);
        if (Size < 0) throw EQmError("Assertion failure (DoSearchU, line 221)");
        if (Entry.LinkCount > 1) {
          // Counted once, by the first link met, as du counts: the others take no more space.
          Links.push_back(
              TLinkRec{Sink.Count(), Entry.LinkCount, Entry.Device, Entry.Inode, false});
          if (Seen.Add(Links, Links.size() - 1) >= 0) {
            Links.back().Extra = true;
            Size = 0;
            L = 0;
          }
        }
        TotalSize = qm::SatAdd(TotalSize, Size);
        TDirFrame& Frame = Stack[static_cast<size_t>(I)];
        Sink.File(Entry.Name, CurrentDir, Frame, Size, L, Entry);
        Frame.DirSize = qm::SatAdd(Frame.DirSize, Size);
        Frame.DirDataSize = qm::SatAdd(Frame.DirDataSize, L);
      }
    }

    if (static_cast<uint32_t>(Tick() - LastTick) > Interval) {
      if (OnProgress) OnProgress(*this);
      LastTick = Tick();
    }
  }
}

TAllfilesArr TSearchedDrive::Search(const std::string& Path, uint32_t Interval,
                                    const TScanProgressEvent& OnProgress, TFsInfoRec FsInfo) {
  TArraySink Sink(*this);
  Walk(Path, Interval, OnProgress, FsInfo, Sink);
  if (Cancelled) return {};

  // Hand the entries over without copying a single path: Items is cut to its filled part,
  // ordered and moved into the result, which is then the caller's alone. Items is left empty
  // (LastItem -1), so the next scan grows a fresh array and cannot touch this result. The
  // storage is not shrunk: that would hold a second array while the first still exists, the
  // highest memory of the whole scan.
  Items.resize(static_cast<size_t>(LastItem) + 1);
  if (!KeepScanOrder) qm::OrderAsScanned(Items);
  TAllfilesArr Result = std::move(Items);
  Items.clear();
  LastItem = -1;
  return Result;
}

void TSearchedDrive::SearchCompact(const std::string& Path, uint32_t Interval,
                                   const TScanProgressEvent& OnProgress, TFsInfoRec FsInfo,
                                   qm::TCompactResult& Out) {
  Out = qm::TCompactResult();
  TCompactSink Sink(Out);
  Walk(Path, Interval, OnProgress, FsInfo, Sink);
  if (Cancelled) {
    Out = qm::TCompactResult();
    return;
  }
  Out.SetHasScanPos(true);
}
