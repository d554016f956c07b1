// The oracle of result edits: after an edit the result is what a new scan of the changed tree
// gives (entries, sizes, order with its ties, counters, skipped directories), and the scanner's
// own order too.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ResultEdit.h"
#include "ScanHelpers.h"

inline void ExpectLikeNewScan(const qm::TScanResult& R, const std::string& Root,
                              const TFsInfoRec& Info,
                              std::shared_ptr<qm::DirLister> Lister = nullptr) {
  ExpectSameResult(R, ScanResultOf(Root, Info, Lister));
  TSearchedDrive Drive;
  Drive.Lister = std::move(Lister);
  EXPECT_EQ(R.Entries, Drive.Search(Root, 200, {}, Info));  // the scanner's own order
}
