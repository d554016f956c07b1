// Edits of a finished scan result after the user acted on the disk: an entry removed, or a
// directory scanned again. After each edit the result is what a new scan of the same tree gives:
// the entries, their order (ties included), the counters and the skipped directories. Shared by
// the window and the command-line scanner; standard C++ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CompactResult.h"
#include "DoSearchU.h"
#include "Platform.h"

namespace qm {

// What a scan produced, with what the edits need to keep it right.
struct TScanResult {
  // Ordered as a scan orders them, the scanned directory last. Each knows where the walk
  // completed it (its ScanPos): the order of ties follows from the completion order, so a new
  // order is only exact when it is derived from this one.
  TCompactResult Entries;
  TAllfilesArr Errors;  // skipped directories (Size is the error code), in the order met
  int64_t FileCount = 0;
  int64_t DirCount = 0;
  int64_t TotalSize = 0;
  TFsInfoRec FsInfo;  // the volume facts the sizes were counted with
  // The scanned directory's identity while it was walked: files are changed only while the
  // directory at its path is still this one. Not Known when it could not be had, or changed
  // during the walk.
  TFileIdentity RootId;
  // The files with more than one hard link, by their place in that order (HardLinks.h).
  TLinkArr Links;
};

// Scans Path with Drive (its lister and tick counter) like TSearchedDrive::Search; empty when
// the scan was cancelled.
std::optional<TScanResult> ScanForEdits(TSearchedDrive& Drive, const std::string& Path,
                                        uint32_t Interval, const TScanProgressEvent& OnProgress,
                                        const TFsInfoRec& FsInfo);

// The result of Drive's last SearchCompact (Walked, in the walk's order), ordered as a scan orders
// it, with Drive's skipped directories, links and counters and FsInfo as its volume facts.
TScanResult TakeScanResult(TSearchedDrive& Drive, TCompactResult&& Walked,
                           const TFsInfoRec& FsInfo);

// Takes the entry Path (for a directory, with its separator) and everything below it out of
// the result, with the skipped directories below it; every directory above shrinks by its size
// and data size. Throws EQmError, leaving Result as it was, when Path is not an entry below the
// scanned directory. Exact only when the entry holds no file with several links
// (HoldsLinkedFiles, HardLinks.h): which of its other links carries its size then, and how many
// it has left, are found by scanning the scanned directory again. Called once the entry is gone
// from disk: the directory that held it takes its time and owner again from the disk (keeping
// the old ones when they cannot be read), as a new scan would give them.
void RemoveEntry(TScanResult& Result, std::string_view Path);

// Scans the directory DirPath again with Drive and the result's volume facts and puts the new
// scan in place of its subtree (the scanned directory's identity is taken again with its own).
// Where the directory held or now holds files with several links, the whole scanned directory
// is scanned again, so that each file is still counted by the first of its links a new scan
// meets. False, with Result as it was, when the scan was cancelled. Throws EQmError when DirPath
// is not a directory entry of the result.
bool RescanSubtree(TScanResult& Result, std::string_view DirPath, TSearchedDrive& Drive,
                   uint32_t Interval = kScanProgressInterval,
                   const TScanProgressEvent& OnProgress = {});

}  // namespace qm
