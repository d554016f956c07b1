#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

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
};

bool IsDotEntry(std::string_view Name) {
  return Name == "." || Name == "..";
}

}  // namespace

void TSearchedDrive::Cancel() {
  Cancelled = true;
}

TAllfilesArr TSearchedDrive::Search(const std::string& Path, uint32_t Interval,
                                    const TScanProgressEvent& OnProgress, TFsInfoRec FsInfo) {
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
  while (!Cancelled && I >= 0) {
    int32_t Code = 0;
    if (ToOpen) {
      if (static_cast<size_t>(I) >= Stack.size()) Stack.resize(static_cast<size_t>(I) + 10);
      TDirFrame& Frame = Stack[static_cast<size_t>(I)];
      Frame.Path = CurrentDir;
      Frame.DirSize = Estimate.Directory();
      Frame.DirDataSize = 0;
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
      AddItem(CurrentDir, Frame.DirSize, Frame.DirDataSize);
      --I;
      if (I >= 0) {
        TDirFrame& Parent = Stack[static_cast<size_t>(I)];
        Parent.DirSize = qm::SatAdd(Parent.DirSize, Frame.DirSize);
        Parent.DirDataSize = qm::SatAdd(Parent.DirDataSize, Frame.DirDataSize);
        CurrentDir = Parent.Path;
      }
    } else if (!IsDotEntry(Entry.Name)) {
      ++FileCount;
      if (Entry.IsDir) {
        CurrentDir.append(Entry.Name).push_back(qm::kPathDelim);
        ++I;
        ToOpen = true;
      } else {
        int64_t L = Entry.Length;
        int64_t Size = Estimate.File(L);
        if (Size < 0) throw EQmError("Assertion failure (DoSearchU, line 221)");
        if (Entry.LinkCount > 1) {
          // Counted once, by the first link met, as du counts: the others take no more space.
          Links.push_back(TLinkRec{static_cast<uint32_t>(LastItem + 1), Entry.LinkCount,
                                   Entry.Device, Entry.Inode, false});
          if (Seen.Add(Links, Links.size() - 1) >= 0) {
            Links.back().Extra = true;
            Size = 0;
            L = 0;
          }
        }
        TotalSize = qm::SatAdd(TotalSize, Size);
        TAllfilesRec& Item = NextItem();
        // One allocation per file at most: the slot's own buffer is sized before it is filled.
        Item.Path.reserve(CurrentDir.size() + Entry.Name.size());
        Item.Path.assign(CurrentDir).append(Entry.Name);
        Item.Size = Size;
        Item.DataSize = L;
        TDirFrame& Frame = Stack[static_cast<size_t>(I)];
        Frame.DirSize = qm::SatAdd(Frame.DirSize, Size);
        Frame.DirDataSize = qm::SatAdd(Frame.DirDataSize, L);
      }
    }

    if (static_cast<uint32_t>(Tick() - LastTick) > Interval) {
      if (OnProgress) OnProgress(*this);
      LastTick = Tick();
    }
  }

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
