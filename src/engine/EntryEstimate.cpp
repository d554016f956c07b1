/*
 * Derives the per-entry overhead from the file system's name: 1024 bytes on NTFS, otherwise one
 * cluster.
 */
#include "EntryEstimate.h"

bool IsNtfs(const std::string& FileSystem) {
  return FileSystem.find("NTFS") != std::string::npos;
}

int32_t EntryOverheadFor(const std::string& FileSystem, int32_t ClusterSize) {
  return IsNtfs(FileSystem) ? 1024 : ClusterSize;
}
