#include "DoSearchU.h"
#include "Platform.h"

bool IsNtfs(const std::string& FileSystem) {
  return FileSystem.find("NTFS") != std::string::npos;
}

// Space is asked for Path itself; the file system and the cluster size for the root of its
// volume. Each query throws qm::OsError with its own call name, and the probe stops there.
void GetFsInfo(const std::string& Path, TFsInfoRec& Info) {
  qm::VolumeSpace(Path, Info.TotalBytes, Info.FreeBytes);
  const std::string Root = qm::VolumeRoot(Path);
  Info.FileSystem = qm::VolumeFileSystem(Root);
  Info.ClusterSize = qm::VolumeClusterSize(Root);
  Info.EntryOverhead = Info.ClusterSize;
  // NTFS keeps small files and every directory in its 1 KiB file records.
  if (IsNtfs(Info.FileSystem)) Info.EntryOverhead = 1024;
}
