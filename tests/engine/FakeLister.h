// A scripted lister for what a real machine cannot produce on demand: a listing that fails
// half-way, a permission error while running as root. It counts the listings it hands out and
// how many are still alive, so tests can see that the scanner closes every one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"

struct FakeEntry {
  std::string Name;
  bool IsDir = false;
  int64_t Length = 0;
  int64_t MTime = qm::DirEntry::kNoMTime;
  uint32_t Owner = qm::DirEntry::kNoOwner;
};

struct FakeDir {
  std::vector<FakeEntry> Entries;      // "." and ".." are delivered first, then these
  int32_t EndCode = qm::kNoMoreFiles;  // what follows the entries; an open failure if no entries
  bool OpenFails = false;              // the first call already returns EndCode
  // The directory's own facts, on its "." entry; without dots (as a drive root on Windows) the
  // listing has neither "." nor "..".
  int64_t MTime = qm::DirEntry::kNoMTime;
  uint32_t Owner = qm::DirEntry::kNoOwner;
  bool HasDots = true;
};

struct FakeStats {
  int Sessions = 0;
  int LiveSessions = 0;
  int Opened = 0;
  int LiveListings = 0;
  int MaxLiveListings = 0;
  std::vector<std::string> OpenedPaths;
};

class FakeLister : public qm::DirLister {
 public:
  // Directories by full path ending with '/'; a path that is not scripted fails with ENOENT.
  std::map<std::string, FakeDir> Dirs;
  std::shared_ptr<FakeStats> Stats = std::make_shared<FakeStats>();

  std::unique_ptr<qm::DirScanSession> BeginScan(const std::string& RootPath) override;
};

// "/r/" with directories skipped every way a scan skips one: "late" fails half-way (after a file
// and a subdirectory that fails to open), "deny" cannot be opened, "mnt" lies on another volume.
std::shared_ptr<FakeLister> SkippingLister();
