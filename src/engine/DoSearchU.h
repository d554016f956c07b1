// Scan engine: volume probe, directory scanner, entry ordering, size text and drive list.
// Standard C++ only; the operating system is reached through src/platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LargeBlockAllocator.h"

namespace qm {
class DirLister;
class TCompactResult;
}  // namespace qm

// Raised for every failure of the engine; what() is the text the user sees.
class EQmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TFsInfoRec {
  int64_t FreeBytes = 0;
  int64_t TotalBytes = 0;
  int32_t EntryOverhead = 0;
  int32_t ClusterSize = 0;
  std::string FileSystem;
};

// Fills Info for the volume that holds Path; a failed system query throws qm::OsError (a
// std::runtime_error) whose text names the query.
void GetFsInfo(const std::string& Path, TFsInfoRec& Info);

// Whether the per-entry rule of NTFS applies: "NTFS" anywhere in the name, case-sensitive.
bool IsNtfs(const std::string& FileSystem);

struct TAllfilesRec {
  std::string Path;
  int64_t Size = 0;
  int64_t DataSize = 0;
};
using TAllfilesArr = std::vector<TAllfilesRec, qm::LargeBlockAllocator<TAllfilesRec>>;

// A file of a result that has more than one hard link. Like du, a scan counts a file's data
// once: the first of its links the walk meets carries its size, every later one (Extra) is
// counted as 0. Kept in a table of its own, only for such files, so that other trees pay
// nothing; ordered by Pos.
struct TLinkRec {
  uint32_t Pos = 0;        // where the walk completed the entry (see TScanResult::ScanPos)
  uint32_t LinkCount = 0;  // its links on its volume; 0 when not known (gdu's exports)
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool Extra = false;
};
using TLinkArr = std::vector<TLinkRec>;

class TSearchedDrive;
using TScanProgressEvent = std::function<void(TSearchedDrive& Sender)>;  // may be empty

namespace qm {
// The milliseconds between two progress calls of a scan or of a saved scan's read, for every
// front end: often enough for the window's events, seldom enough to cost nothing.
inline constexpr uint32_t kScanProgressInterval = 200;
}  // namespace qm

class TSearchedDrive {
 public:
  int64_t FileCount = 0;
  int64_t DirCount = 0;
  int64_t TotalSize = 0;
  std::string CurrentDir;
  bool Cancelled = false;
  int32_t LastItem = -1;
  TAllfilesArr Items;
  TAllfilesArr Errors;
  // The files with more than one link met by the last Search, by their place in the walk's
  // completion order (kept with KeepScanOrder; an ordered result has no such place).
  TLinkArr Links;
  // Search leaves its result in the order the walk completed the entries (each directory after
  // everything in it) instead of ordering it; for callers that keep that order (result edits).
  bool KeepScanOrder = false;

  TAllfilesArr Search(const std::string& Path, uint32_t Interval,
                      const TScanProgressEvent& OnProgress, TFsInfoRec FsInfo);
  // The same walk with its entries kept in the compact form, in the order the walk completed
  // them (each record's Parent the index of its directory in that order, its ScanPos its own
  // index), with Errors and Links as Search leaves them. Out is left empty when the scan was
  // cancelled. Nothing is allocated per entry: names go into Out's blocks.
  void SearchCompact(const std::string& Path, uint32_t Interval,
                     const TScanProgressEvent& OnProgress, TFsInfoRec FsInfo,
                     qm::TCompactResult& Out);
  void Cancel();
  void AddItem(const std::string& Path, int64_t Size, int64_t DataSize);
  void AddError(const std::string& Path, int32_t Code);
  void SortItems(int32_t Lo, int32_t Hi, int64_t MinV, int64_t MaxV);

  // Where listings come from; null means the platform's default lister.
  std::shared_ptr<qm::DirLister> Lister;
  // The millisecond tick counter; empty means the platform's.
  std::function<uint32_t()> TickCount;

 private:
  // The next free element of Items, grown as AddItem grows it.
  TAllfilesRec& NextItem();
  // Keeps the walk's entries as Search returns them (Scanner.cpp).
  class TArraySink;
  // The walk itself; Sink keeps what it completes (Scanner.cpp).
  template <class TSink>
  void Walk(const std::string& Path, uint32_t Interval, const TScanProgressEvent& OnProgress,
            const TFsInfoRec& FsInfo, TSink& Sink);
};

std::string SizeToStr(int64_t N);
// The same with an explicit decimal separator instead of the locale's.
std::string SizeToStr(int64_t N, char DecimalSeparator);

void GetDriveList(std::vector<std::string>& Strings);  // appends
