// The progress call: the current directory, the gauge's share of the used space with its
// rounding and clamping, its whole-percent text and redraws; and the gauge at the end of real
// scans measured against a volume of a chosen size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Gauge.h"
#include "GaugeCases.h"
#include "ScanFixture.h"

TEST_F(ScanTest, ProgressShowsTheDirectoryAndTheShareOfTheUsedSpace) {
  TMainF& f = Open();
  TSearchedDrive& drive = *f.Session.SearchedDrive;
  drive.CurrentDir = "/srv/caf\xC3\xA9/\xFF/";
  for (const TGaugeCase& c : kGaugeCases) {
    SCOPED_TRACE(std::to_string(c.TotalSize) + " of " + std::to_string(c.UsedBytes));
    f.SearchGauge->setValue(12345);
    drive.TotalSize = c.TotalSize;
    f.Session.UsedBytes = c.UsedBytes;
    f.Session.ScanProgress();
    EXPECT_EQ(f.SearchGauge->value(), c.Value < 0 ? 12345 : c.Value);
    if (c.Text) {
      EXPECT_EQ(f.SearchGauge->text(), QString::fromLatin1(c.Text));
    }
  }
  EXPECT_EQ(f.CurrentDirL->text(), QStringLiteral("Current directory: /srv/caf\u00E9/\uFFFD/"))
      << "a name in no encoding is shown readably";
}

TEST(Gauge, RedrawsOnlyWhenTheWholePercentageChanges) {
  EnsureApplication();
  TGauge gauge;
  gauge.setMaximum(100000);
  const int start = gauge.RedrawRequests();
  for (int v : {10, 500, 999}) gauge.setValue(v);
  EXPECT_EQ(gauge.RedrawRequests(), start) << "still 0%";
  gauge.setValue(1000);
  EXPECT_EQ(gauge.RedrawRequests(), start + 1);
  EXPECT_EQ(gauge.text(), QStringLiteral("1%"));
  for (int v : {1500, 1999}) gauge.setValue(v);
  EXPECT_EQ(gauge.RedrawRequests(), start + 1);
  gauge.setValue(100000);
  EXPECT_EQ(gauge.text(), QStringLiteral("100%"));
  EXPECT_EQ(gauge.RedrawRequests(), start + 2);
}

// A volume whose used space is a chosen multiple of what the tree takes; a tick counter that
// lets every step of the walk report progress, the last one with the whole tree counted.
TEST_F(ScanTest, GaugeEndsNearTheTreesShareOfTheUsedSpace) {
  MakeSampleTree();
  TMainF& f = Open();
  RecordProbe();
  ScanTree();
  const int64_t tree = f.Session.SearchedDrive->TotalSize;
  uint32_t tick = 0;
  f.Session.SearchedDrive->TickCount = [&tick] { return tick += 1000; };

  struct TCase {
    int64_t Used;
    int Value;
  } cases[] = {{4 * tree, 25000}, {tree / 2, 100000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Used);
    f.Session.FsProbe = [&](const std::string& Path, TFsInfoRec& Info) {
      GetFsInfo(Path, Info);
      Info.FreeBytes = Info.TotalBytes - c.Used;
    };
    ScanTree();
    EXPECT_EQ(f.SearchGauge->value(), c.Value);
  }

  // A volume that reports no used space leaves the gauge where the previous scan left it.
  const int left = f.SearchGauge->value();
  f.Session.FsProbe = [](const std::string& Path, TFsInfoRec& Info) {
    GetFsInfo(Path, Info);
    Info.FreeBytes = Info.TotalBytes;
  };
  ScanTree();
  EXPECT_EQ(f.SearchGauge->value(), left);
}
