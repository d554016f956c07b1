/*
 * Turns a stream of enter, leave and add calls into a scan result, sharing a stack of open
 * directories, one path string and a list of sibling names. Records are appended as entries
 * complete, so a directory's record follows everything it holds and the scanned directory's comes
 * last. Sizes flow up one level at a time on the way. Finish hands the result over and orders it.
 */
#include "ResultBuilder.h"

#include "ScanFileTypes.h"
#include "ScanPath.h"
#include "WrapMath.h"

namespace qm {

namespace {

[[noreturn]] void Refuse(const std::string& Reason) {
  throw EScanFileError(Reason, TScanFileErrorKind::Entry);
}

std::string Shown(std::string_view Name) {
  std::string Text;
  AppendJsonString(Text, Name);
  return Text;
}

}  // namespace

// A name below the scanned directory: one part of a path.
void TResultBuilder::CheckName(std::string_view Name) const {
  bool Bad = Name.empty() || Name == "." || Name == "..";
  for (const char C : Name) Bad |= C == '/' || C == '\0' || C == kPathDelim;
  if (Bad) Refuse("the entry name " + Shown(Name) + " is not a valid file name");
}

// Refuses Name, about to be a child of the innermost open directory, when one of its children
// already has it. Returns the name's key there.
uint64_t TResultBuilder::CheckNameIsNew(std::string_view Name) const {
  if (Open_.empty()) Refuse("an entry outside the scanned directory");
  const uint64_t Key = TChildNames::KeyOf(Name, Open_.size());
  // Directory names are stored with their separator; without dropping it, a file "a" and a
  // directory "a" would pass as different names.
  const auto NameAt = [this](uint32_t Index) {
    return DropTrailingDelim(Result_.Entries.Name(Index));
  };
  if (Names_.Has(Key, Name, Open_.back().NamesFrom, NameAt))
    Refuse("a second entry named " + Shown(Name) + " in the same directory");
  return Key;
}

void TResultBuilder::CheckPathLength() const {
  if (Path_.size() > kMaxScanPathBytes)
    Refuse("a path longer than " + std::to_string(kMaxScanPathBytes) + " bytes");
}

uint32_t TResultBuilder::AddEntry(std::string_view Name, bool IsDir, int64_t Size, int64_t Data,
                                  uint32_t MTime, uint32_t Owner) {
  TCompactResult& Entries = Result_.Entries;
  // The index doubles as the scan position, since records are appended in completion order.
  const auto Pos = static_cast<uint32_t>(Entries.size());
  if (Open_.empty())
    return Entries.Add(Name, IsDir, Size, Data, TCompactResult::kNoParent, Pos, MTime, Owner);
  uint32_t& Chain = Open_.back().LastChild;
  Chain = Entries.Add(Name, IsDir, Size, Data, Chain, Pos, MTime, Owner);
  return Chain;
}

void TResultBuilder::AddToParent(int64_t Size, int64_t Data) {
  if (Open_.empty()) return;
  Open_.back().Size = SatAdd(Open_.back().Size, Size);
  Open_.back().DataSize = SatAdd(Open_.back().DataSize, Data);
}

void TResultBuilder::EnterDir(const TEntryFacts& Dir) {
  TOpenDir Open;
  // Taken before the name is appended, so that LeaveDir can cut the path back. It is 0 for the
  // scanned directory, which makes its stored name the whole path.
  Open.PathLen = Path_.size();
  Open.NamesFrom = Names_.Size();
  if (Open_.empty()) {
    if (!Result_.Entries.empty()) Refuse("a second scanned directory");
    if (Dir.Name.empty() || Dir.Name.find('\0') != std::string_view::npos)
      Refuse("the scanned directory's name is not a valid path");
    Path_ = Dir.Name;
    if (!EndsWithPathDelim(Path_)) Path_ += kPathDelim;
  } else {
    CheckName(Dir.Name);
    Open.NameKey = CheckNameIsNew(Dir.Name);
    if (Open_.size() >= kMaxScanDepth)
      Refuse("directories nested deeper than " + std::to_string(kMaxScanDepth) + " levels");
    Path_.append(Dir.Name).push_back(kPathDelim);
  }
  CheckPathLength();
  Open.Size = Dir.Size;
  Open.DataSize = Dir.DataSize;
  // Must be read before the push_back below, while Open_.back() is still the parent.
  Open.Device = Dir.HasDevice ? Dir.Device : (Open_.empty() ? 0 : Open_.back().Device);
  Open.MTime = Dir.MTime;
  Open.Owner = Dir.Owner;
  Open.Skipped = Dir.Skipped;
  Open.ErrorCode = Dir.ErrorCode;
  Open_.push_back(Open);
}

void TResultBuilder::LeaveDir() {
  if (Open_.empty()) Refuse("a directory ends that did not begin");
  // A copy, since pop_back ends the element. After it Open_.back() is the parent, which AddEntry
  // and AddToParent rely on.
  const TOpenDir Dir = Open_.back();
  Open_.pop_back();
  Names_.DropFrom(Dir.NamesFrom);
  // Its name with its separator; the scanned directory's is its whole path.
  const uint32_t Index = AddEntry(std::string_view(Path_).substr(Dir.PathLen), true, Dir.Size,
                                  Dir.DataSize, Dir.MTime, Dir.Owner);
  TCompactResult& Entries = Result_.Entries;
  // Example: children 0, 1 and 2 hold kNoParent, 0 and 1, and LastChild is 2; the loop visits 2,
  // 1, 0 and sets each Parent to 3, the directory's index. Next is read first because the write
  // destroys the link.
  for (uint32_t K = Dir.LastChild; K != TCompactResult::kNoParent;) {
    const uint32_t Next = Entries[K].Parent;
    Entries[K].Parent = Index;
    K = Next;
  }
  // Its name was checked when it began; its parent has had no child added since.
  if (!Open_.empty()) Names_.Add(Dir.NameKey, Index);
  if (Dir.Skipped) Result_.Errors.push_back(TAllfilesRec{Path_, Dir.ErrorCode, 0});
  ++Result_.DirCount;
  AddToParent(Dir.Size, Dir.DataSize);
  Path_.resize(Dir.PathLen);
}

void TResultBuilder::AddFile(const TEntryFacts& File) {
  CheckName(File.Name);
  const uint64_t Key = CheckNameIsNew(File.Name);
  const size_t Before = Path_.size();
  Path_ += File.Name;
  CheckPathLength();
  int64_t Size = File.Size;
  int64_t Data = File.DataSize;
  if (File.Linked) {
    // Counted once, by the first link met, as a walk counts.
    Result_.Links.push_back(
        TLinkRec{static_cast<uint32_t>(Result_.Entries.size()),
                 static_cast<uint32_t>(std::min<int64_t>(File.LinkCount, 0xFFFFFFFF)),
                 File.HasDevice ? File.Device : Open_.back().Device, File.Inode, false});
    // Two links of a 100-byte file thus add 100, not 200; the second keeps its entry with size 0.
    // A link counted elsewhere is not put into LinkSeen_, because the || stops before Add.
    if (File.CountedElsewhere || LinkSeen_.Add(Result_.Links, Result_.Links.size() - 1) >= 0) {
      Result_.Links.back().Extra = true;
      Size = Data = 0;
    }
  }
  const uint32_t Index = AddEntry(File.Name, false, Size, Data, File.MTime, File.Owner);
  Path_.resize(Before);
  Names_.Add(Key, Index);
  AddToParent(Size, Data);
}

void TResultBuilder::AddUnenteredDir(const TEntryFacts& Dir) {
  CheckName(Dir.Name);
  const uint64_t Key = CheckNameIsNew(Dir.Name);
  const size_t Before = Path_.size();
  Path_.append(Dir.Name).push_back(kPathDelim);
  CheckPathLength();
  const uint32_t Index = AddEntry(std::string_view(Path_).substr(Before), true, Dir.Size,
                                  Dir.DataSize, Dir.MTime, Dir.Owner);
  Result_.Errors.push_back(TAllfilesRec{Path_, Dir.ErrorCode, 0});
  ++Result_.DirCount;
  Path_.resize(Before);
  Names_.Add(Key, Index);
  AddToParent(Dir.Size, Dir.DataSize);
}

void TResultBuilder::Finish(TScanResult& Into) {
  if (!Open_.empty() || Result_.Entries.empty()) Refuse("the scanned directory is not complete");
  Into.Entries = std::move(Result_.Entries);
  Into.Errors = std::move(Result_.Errors);
  Into.Links = std::move(Result_.Links);
  Into.DirCount = Result_.DirCount;
  // Everything but the scanned directory counts here, subdirectories too: a root holding one
  // directory and two files gives 4 entries, FileCount 3 and DirCount 2.
  Into.FileCount = static_cast<int64_t>(Into.Entries.size()) - 1;
  // Read before OrderAsScanned, while completion order still guarantees that the last record is
  // the scanned directory's.
  Into.TotalSize = Into.Entries.back().Size;
  Into.Entries.OrderAsScanned();
}

}  // namespace qm
