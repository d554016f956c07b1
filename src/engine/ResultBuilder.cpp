#include "ResultBuilder.h"

#include <new>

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

TResultBuilder::TResultBuilder(size_t ExpectedEntries) {
  try {
    Result_.Entries.reserve(ExpectedEntries);
    if (Result_.Entries.capacity() > 0)
      Ahead_.emplace(Result_.Entries.data(), Result_.Entries.capacity() * sizeof(TAllfilesRec));
  } catch (const std::bad_alloc&) {  // only a guess: growing as needed does as well
  }
}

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
  const auto NameAt = [this](uint32_t Index) {
    std::string_view P = Result_.Entries[Index].Path;
    if (EndsWithPathDelim(P)) P.remove_suffix(1);
    return EntryName(P);
  };
  if (Names_.Has(Key, Name, Open_.back().NamesFrom, NameAt))
    Refuse("a second entry named " + Shown(Name) + " in the same directory");
  return Key;
}

void TResultBuilder::CheckPathLength() const {
  if (Path_.size() > kMaxScanPathBytes)
    Refuse("a path longer than " + std::to_string(kMaxScanPathBytes) + " bytes");
}

// The entry Path_ names.
void TResultBuilder::AddEntry(int64_t Size, int64_t Data) {
  TAllfilesArr& Entries = Result_.Entries;
  if (Ahead_) {
    if (Entries.size() == Entries.capacity())
      Ahead_.reset();  // the array moves: its pages are then made on first write
    else if (Entries.size() % 16384 == 0)
      Ahead_->Reached(Entries.size() * sizeof(TAllfilesRec));
  }
  TAllfilesRec& Rec = Entries.emplace_back();
  Rec.Path.reserve(Path_.size());
  Rec.Path.assign(Path_);
  Rec.Size = Size;
  Rec.DataSize = Data;
}

void TResultBuilder::AddToParent(int64_t Size, int64_t Data) {
  if (Open_.empty()) return;
  Open_.back().Size = SatAdd(Open_.back().Size, Size);
  Open_.back().DataSize = SatAdd(Open_.back().DataSize, Data);
}

void TResultBuilder::EnterDir(const TEntryFacts& Dir) {
  TOpenDir Open;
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
  Open.Device = Dir.HasDevice ? Dir.Device : (Open_.empty() ? 0 : Open_.back().Device);
  Open.Skipped = Dir.Skipped;
  Open.ErrorCode = Dir.ErrorCode;
  Open_.push_back(Open);
}

void TResultBuilder::LeaveDir() {
  if (Open_.empty()) Refuse("a directory ends that did not begin");
  const TOpenDir Dir = Open_.back();
  Open_.pop_back();
  Names_.DropFrom(Dir.NamesFrom);
  AddEntry(Dir.Size, Dir.DataSize);
  // Its name was checked when it began; its parent has had no child added since.
  if (!Open_.empty()) Names_.Add(Dir.NameKey, static_cast<uint32_t>(Result_.Entries.size() - 1));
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
    if (File.CountedElsewhere || LinkSeen_.Add(Result_.Links, Result_.Links.size() - 1) >= 0) {
      Result_.Links.back().Extra = true;
      Size = Data = 0;
    }
  }
  AddEntry(Size, Data);
  Path_.resize(Before);
  Names_.Add(Key, static_cast<uint32_t>(Result_.Entries.size() - 1));
  AddToParent(Size, Data);
}

void TResultBuilder::AddUnenteredDir(const TEntryFacts& Dir) {
  CheckName(Dir.Name);
  const uint64_t Key = CheckNameIsNew(Dir.Name);
  const size_t Before = Path_.size();
  Path_.append(Dir.Name).push_back(kPathDelim);
  CheckPathLength();
  AddEntry(Dir.Size, Dir.DataSize);
  Result_.Errors.push_back(TAllfilesRec{Path_, Dir.ErrorCode, 0});
  ++Result_.DirCount;
  Path_.resize(Before);
  Names_.Add(Key, static_cast<uint32_t>(Result_.Entries.size() - 1));
  AddToParent(Dir.Size, Dir.DataSize);
}

void TResultBuilder::Finish(TScanResult& Into) {
  if (!Open_.empty() || Result_.Entries.empty()) Refuse("the scanned directory is not complete");
  Ahead_.reset();
  Into.Entries = std::move(Result_.Entries);
  Into.Errors = std::move(Result_.Errors);
  Into.Links = std::move(Result_.Links);
  Into.DirCount = Result_.DirCount;
  Into.FileCount = static_cast<int64_t>(Into.Entries.size()) - 1;
  Into.TotalSize = Into.Entries.back().Size;
  OrderAsWalked(Into);
}

}  // namespace qm
