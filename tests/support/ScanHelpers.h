// Shared bits of the scanner tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "CompactResult.h"
#include "DoSearchU.h"
#include "ResultEdit.h"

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

inline bool operator==(const TLinkRec& A, const TLinkRec& B) {
  return A.Pos == B.Pos && A.LinkCount == B.LinkCount && A.Device == B.Device &&
         A.Inode == B.Inode && A.Extra == B.Extra;
}

inline void PrintTo(const TLinkRec& R, std::ostream* Os) {
  *Os << "{pos " << R.Pos << ", " << R.LinkCount << " links, " << R.Device << ":" << R.Inode
      << (R.Extra ? ", extra}" : "}");
}

inline void PrintTo(const TAllfilesRec& R, std::ostream* Os) {
  *Os << "{" << testing::PrintToString(R.Path) << ", " << R.Size << ", " << R.DataSize << "}";
}

namespace qm {

// A result's entries against the array a scan returns: the same paths, sizes and order.
inline bool operator==(const TCompactResult& A, const TAllfilesArr& B) {
  return A.ToArray() == B;
}

inline void PrintTo(const TCompactResult& R, std::ostream* Os) {
  *Os << testing::PrintToString(R.ToArray());
}

}  // namespace qm

// The result of a scan kept for edits (ScanForEdits) of Root.
inline qm::TScanResult ScanResultOf(const std::string& Root, const TFsInfoRec& Info,
                                    std::shared_ptr<qm::DirLister> Lister = nullptr) {
  TSearchedDrive Drive;
  Drive.Lister = std::move(Lister);
  std::optional<qm::TScanResult> R = qm::ScanForEdits(Drive, Root, 200, {}, Info);
  if (!R) throw std::runtime_error("scan cancelled");
  return std::move(*R);
}

// Everything of a result but its volume facts: entries in their order, skipped directories,
// counters and the completion order that the order of ties follows from.
inline void ExpectSameResult(const qm::TScanResult& R, const qm::TScanResult& Expected) {
  // The entries with where the walk completed each: the base of the next edit's order.
  EXPECT_EQ(R.Entries, Expected.Entries);
  EXPECT_EQ(R.Errors, Expected.Errors);
  EXPECT_EQ(R.FileCount, Expected.FileCount);
  EXPECT_EQ(R.DirCount, Expected.DirCount);
  EXPECT_EQ(R.TotalSize, Expected.TotalSize);
  EXPECT_EQ(R.Links, Expected.Links);
}
