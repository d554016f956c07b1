// A result built entry by entry, as an import format builds it, is the scan's result of the same
// tree: entries, order of ties, sums, counters, skipped directories and hard links.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FakeLister.h"
#include "HardLinks.h"
#include "ResultBuilder.h"
#include "ScanFileTypes.h"
#include "ScanHelpers.h"
#include "ScanPath.h"
#include "TempTree.h"

namespace qm {
namespace {

std::string NameOf(const std::string& Path) {
  std::string_view P = Path;
  if (EndsWithPathDelim(P)) P.remove_suffix(1);
  return std::string(P.substr(LastDelimiterPos(P) + 1));
}

// Drives a builder with what a format would read of Scanned's tree, in the order its walk
// completed the entries: each directory's own size (its size less what it holds), each file's
// sizes, every entry's time and owner, every link of a file with the sizes of the file (as ncdu
// writes them), and the skipped directories with their codes. The builder has to find the rest
// itself.
TScanResult BuiltAsWalked(const TScanResult& Scanned) {
  const TAllfilesArr Entries = Scanned.Entries.ToArray();
  const size_t Count = Entries.size();
  const std::string Root = Scanned.Entries.RootPath();
  std::vector<size_t> Walk(Count);
  for (size_t K = 0; K < Count; ++K) Walk[Scanned.Entries[K].ScanPos] = K;
  std::map<std::string, std::pair<int64_t, int64_t>> Inside;
  for (const TAllfilesRec& E : Entries) {
    if (E.Path == Root) continue;
    auto& [Size, Data] = Inside[std::string(ParentPath(E.Path))];
    Size += E.Size;
    Data += E.DataSize;
  }
  std::map<std::string, int64_t> Skipped;
  for (const TAllfilesRec& E : Scanned.Errors) Skipped[E.Path] = E.Size;
  std::map<std::pair<uint64_t, uint64_t>, const TAllfilesRec*> Carrier;
  for (const TLinkRec& L : Scanned.Links)
    if (!L.Extra) Carrier[{L.Device, L.Inode}] = &Entries[Walk[L.Pos]];

  TResultBuilder Builder;
  std::vector<std::string> Open;
  // Enters Dir and every directory above it that is not open yet.
  const auto EnterUpTo = [&](const std::string& Dir) {
    std::vector<std::string> Chain;
    for (std::string P = Dir; Open.empty() || P != Open.back(); P = std::string(ParentPath(P))) {
      Chain.push_back(P);
      if (P == Root) break;
    }
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
      size_t Index = 0;
      while (Entries[Index].Path != *It) ++Index;
      const TAllfilesRec* Rec = &Entries[Index];
      TEntryFacts Facts;
      Facts.MTime = Scanned.Entries[Index].MTime;
      Facts.Owner = Scanned.Entries[Index].Owner;
      const std::string Name = *It == Root ? Root : NameOf(*It);
      Facts.Name = Name;
      Facts.Size = Rec->Size - Inside[*It].first;
      Facts.DataSize = Rec->DataSize - Inside[*It].second;
      if (const auto S = Skipped.find(*It); S != Skipped.end()) {
        Facts.Skipped = true;
        Facts.ErrorCode = S->second;
      }
      Builder.EnterDir(Facts);
      Open.push_back(*It);
    }
  };
  for (uint32_t Pos = 0; Pos < Count; ++Pos) {
    const TAllfilesRec& E = Entries[Walk[Pos]];
    if (EndsWithPathDelim(E.Path)) {
      EnterUpTo(E.Path);
      Builder.LeaveDir();
      Open.pop_back();
      continue;
    }
    EnterUpTo(std::string(ParentPath(E.Path)));
    const std::string Name = NameOf(E.Path);
    TEntryFacts Facts;
    Facts.Name = Name;
    Facts.Size = E.Size;
    Facts.DataSize = E.DataSize;
    Facts.MTime = Scanned.Entries[Walk[Pos]].MTime;
    Facts.Owner = Scanned.Entries[Walk[Pos]].Owner;
    if (const TLinkRec* L = FindLink(Scanned.Links, Pos)) {
      const TAllfilesRec* File = Carrier.at({L->Device, L->Inode});
      Facts.Size = File->Size;
      Facts.DataSize = File->DataSize;
      Facts.Linked = true;
      Facts.HasDevice = true;
      Facts.Device = L->Device;
      Facts.Inode = L->Inode;
      Facts.LinkCount = L->LinkCount;
    }
    Builder.AddFile(Facts);
  }
  TScanResult Built;
  Builder.Finish(Built);
  return Built;
}

TEST(ResultBuilderTest, BuiltByHandInTheWalksOrderIsTheScan) {
  // Ties everywhere (equal files, empty directories, directories of the same size) and a chain.
  TempTree Ties;
  for (const char* Name : {"e1", "e2", "e3", "new\nline", "q\"b\\s"}) Ties.File(Name, 100);
  for (const char* Name : {"d1", "d2", "empty"}) Ties.Dir(Name);
  Ties.File("d1/x", 5000);
  Ties.File("d2/x", 5000);
  Ties.File("d2/y", 0);
  Ties.Chain("empty", "c", 9);
  // Files of several links: one of four, one inside a subdirectory, one whose other end is
  // outside the tree.
  TempTree Links;
  TempTree Outside;
  const std::string A = Links.File("a", 1'000'000);
  for (const char* Name : {"a2", "a3"}) Links.HardLink(A, Name);
  Links.Dir("sub");
  Links.HardLink(A, "sub/s");
  Links.HardLink(Outside.File("far", 2), "sub/y");
  for (const auto& [What, Root] : {std::pair{"ties", Ties.Root()}, {"links", Links.Root()}}) {
    for (const char* Fs : {"ext4", "NTFS"}) {
      SCOPED_TRACE(std::string(What) + " on " + Fs);
      const TScanResult Scanned = ScanResultOf(Root, Volume(4096, Fs));
      ExpectSameResult(BuiltAsWalked(Scanned), Scanned);
    }
  }
}

// Directories that failed to open, failed half-way and lay on another volume: skipped with their
// codes, in the scan's order.
TEST(ResultBuilderTest, BuiltByHandKeepsSkippedDirectories) {
  const TScanResult Scanned = ScanResultOf("/r/", Volume(4096, "ext4"), SkippingLister());
  ASSERT_EQ(Scanned.Errors.size(), 4u);
  ExpectSameResult(BuiltAsWalked(Scanned), Scanned);
}

// What no walk gives is refused as the builder is called, with no place: the format adds it.
TEST(ResultBuilderTest, RefusesWhatNoWalkGives) {
  const auto Named = [](std::string_view Name) {
    TEntryFacts F;
    F.Name = Name;
    return F;
  };
  const struct {
    const char* What;
    std::function<void(TResultBuilder&)> Calls;
    const char* Reason;
  } Cases[] = {
      {"a file before the scanned directory", [&](TResultBuilder& B) { B.AddFile(Named("f")); },
       "an entry outside the scanned directory"},
      {"a name twice",
       [&](TResultBuilder& B) {
         B.EnterDir(Named("/r"));
         B.AddFile(Named("f"));
         B.EnterDir(Named("f"));
       },
       "a second entry named \"f\" in the same directory"},
      {"a name with a separator",
       [&](TResultBuilder& B) {
         B.EnterDir(Named("/r"));
         B.AddFile(Named("a/b"));
       },
       "the entry name \"a/b\" is not a valid file name"},
      {"an end without a beginning", [&](TResultBuilder& B) { B.LeaveDir(); },
       "a directory ends that did not begin"},
      {"a file after the scanned directory",
       [&](TResultBuilder& B) {
         B.EnterDir(Named("/r"));
         B.LeaveDir();
         B.AddFile(Named("f"));
       },
       "an entry outside the scanned directory"},
      {"a finish with a directory open",
       [&](TResultBuilder& B) {
         B.EnterDir(Named("/r"));
         TScanResult R;
         B.Finish(R);
       },
       "the scanned directory is not complete"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TResultBuilder Builder;
    try {
      C.Calls(Builder);
      ADD_FAILURE() << "accepted";
    } catch (const EScanFileError& E) {
      EXPECT_EQ(E.Kind(), TScanFileErrorKind::Entry);
      EXPECT_EQ(std::string(E.what()), C.Reason);
    }
  }
}

}  // namespace
}  // namespace qm
