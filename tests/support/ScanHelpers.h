// Shared bits of the scanner tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "DoSearchU.h"

inline TFsInfoRec Volume(int32_t ClusterSize, const std::string& FileSystem) {
  TFsInfoRec Info;
  Info.ClusterSize = ClusterSize;
  Info.EntryOverhead = IsNtfs(FileSystem) ? 1024 : ClusterSize;
  Info.FileSystem = FileSystem;
  Info.TotalBytes = int64_t{1} << 40;
  return Info;
}

inline bool operator==(const TAllfilesRec& A, const TAllfilesRec& B) {
  return A.Path == B.Path && A.Size == B.Size && A.DataSize == B.DataSize;
}

inline void PrintTo(const TAllfilesRec& R, std::ostream* Os) {
  *Os << "{" << testing::PrintToString(R.Path) << ", " << R.Size << ", " << R.DataSize << "}";
}
