#include "DoSearchU.h"
#include "EntryEstimate.h"
#include "Platform.h"

// Space is asked for Path itself; the file system and the cluster size for the root of its
// volume. Each query throws qm::OsError with its own call name, and the probe stops there.
void GetFsInfo(const std::string& Path, TFsInfoRec& Info) {
  qm::VolumeSpace(Path, Info.TotalBytes, Info.FreeBytes);
  const std::string Root = qm::VolumeRoot(Path);
  Info.FileSystem = qm::VolumeFileSystem(Root);
  Info.ClusterSize = qm::VolumeClusterSize(Root);
  Info.EntryOverhead = EntryOverheadFor(Info.FileSystem, Info.ClusterSize);
}
