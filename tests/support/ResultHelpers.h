// The oracle of result edits: after an edit the result is what a new scan of the changed tree
// gives (entries, sizes, order with its ties, counters, skipped directories).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "ResultEdit.h"
#include "ScanHelpers.h"

inline qm::TScanResult ScanOf(const std::string& Root, const TFsInfoRec& Info,
                              std::shared_ptr<qm::DirLister> Lister = nullptr) {
  TSearchedDrive Drive;
  Drive.Lister = std::move(Lister);
  std::optional<qm::TScanResult> R = qm::ScanForEdits(Drive, Root, 200, {}, Info);
  if (!R) throw std::runtime_error("scan cancelled");
  return std::move(*R);
}

inline void ExpectSame(const qm::TScanResult& R, const qm::TScanResult& Expected) {
  EXPECT_EQ(R.Entries, Expected.Entries);
  EXPECT_EQ(R.Errors, Expected.Errors);
  EXPECT_EQ(R.FileCount, Expected.FileCount);
  EXPECT_EQ(R.DirCount, Expected.DirCount);
  EXPECT_EQ(R.TotalSize, Expected.TotalSize);
  EXPECT_EQ(R.ScanPos, Expected.ScanPos);  // the base of the next edit's order
}

inline void ExpectLikeNewScan(const qm::TScanResult& R, const std::string& Root,
                              const TFsInfoRec& Info,
                              std::shared_ptr<qm::DirLister> Lister = nullptr) {
  ExpectSame(R, ScanOf(Root, Info, Lister));
  TSearchedDrive Drive;
  Drive.Lister = std::move(Lister);
  EXPECT_EQ(R.Entries, Drive.Search(Root, 200, {}, Info));  // the scanner's own order
}
