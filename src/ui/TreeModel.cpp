/*
 * Lays scanned entries out as blocks in rows and answers the geometry questions for showing them.
 * BuildTreeModel gives each block an offset and size in the entries' own units; TreeScale then
 * yields the pixels per unit that ItemRect, TooNarrow and HasSeparator take as Scale. No state is
 * kept here between calls.
 */
#include "TreeModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "Platform.h"

namespace qm {

namespace {

std::string_view DropTrailingDelim(std::string_view Path) {
  if (!Path.empty() && Path.back() == kPathDelim) Path.remove_suffix(1);
  return Path;
}

// Nearest integer, halves to the even neighbour, saturated to 32 bits.
int32_t RoundToPixel(double V) {
  const double R = std::nearbyint(V);
  // Written as a negation so that NaN, which fails every comparison, also ends here and never
  // reaches the cast.
  if (!(R > static_cast<double>(std::numeric_limits<int32_t>::min())))
    return std::numeric_limits<int32_t>::min();
  if (R > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(R);
}

}  // namespace

// The result keeps its final delimiter: with '/' as the delimiter, "/a/b" and "/a/b/" both give
// "/a/", while "/" gives an empty view.
std::string_view ParentPath(std::string_view Path) {
  const std::string_view Trimmed = DropTrailingDelim(Path);
  const size_t Pos = Trimmed.rfind(kPathDelim);
  return Pos == std::string_view::npos ? std::string_view() : Path.substr(0, Pos + 1);
}

std::string_view ItemName(std::string_view Path) {
  const std::string_view Trimmed = DropTrailingDelim(Path);
  const size_t Pos = Trimmed.rfind(kPathDelim);
  const std::string_view Name = Pos == std::string_view::npos ? Trimmed : Trimmed.substr(Pos + 1);
  // A path that is only a delimiter has nothing left after trimming, so it serves whole as its own
  // name.
  return Name.empty() ? Path : Name;
}

void BuildTreeModel(const TAllfilesArr& Files, int32_t Limit, TTreeModel& Model) {
  Model.MaxRow = 0;
  const size_t N = std::min(Files.size(), static_cast<size_t>(std::max(Limit, 0)));
  Model.Items.assign(N, TTreeItem{});
  // The latest item with each path, and the latest child of each parent (slot 0 for the
  // parentless ones): the same answers as searching backwards from each item, in one pass.
  // The keys view the items' own paths, which stay put since Items is not resized below.
  std::unordered_map<std::string_view, int32_t> LatestByPath;
  LatestByPath.reserve(N);
  std::vector<int32_t> LastChild(N + 1, -1);

  for (size_t I = 0; I < N; ++I) {
    // Files is read from its end, so a parent is found only if it stands later in Files than its
    // children; otherwise the child starts in row 0.
    const TAllfilesRec& Rec = Files[Files.size() - 1 - I];
    TTreeItem& Item = Model.Items[I];
    Item.Path = Rec.Path;
    Item.Size = Rec.Size;
    Item.Row = 0;
    Item.Parent = -1;
    Item.Offset = 0;
    Item.Alternate = false;

    // The lookup compares whole paths, so only an entry whose path ends in the delimiter can be a
    // parent.
    if (const auto It = LatestByPath.find(ParentPath(Item.Path)); It != LatestByPath.end()) {
      const TTreeItem& Parent = Model.Items[static_cast<size_t>(It->second)];
      Item.Parent = It->second;
      Item.Row = Parent.Row + 1;
      Item.Offset = Parent.Offset;
      Item.Alternate = Parent.Alternate;
      Model.MaxRow = std::max(Model.MaxRow, Item.Row);
    }

    int32_t& Sibling = LastChild[static_cast<size_t>(Item.Parent + 1)];
    if (Sibling >= 0) {
      const TTreeItem& Left = Model.Items[static_cast<size_t>(Sibling)];
      // Children sit side by side from the parent's left edge: under a parent at offset 100,
      // children of sizes 60 and 30 get offsets 100 and 160, and the second flips the shade.
      Item.Offset = Left.Offset + Left.Size;
      Item.Alternate = !Left.Alternate;
    }
    Sibling = static_cast<int32_t>(I);
    LatestByPath.insert_or_assign(std::string_view(Item.Path), static_cast<int32_t>(I));
  }

  Model.TreeWidth = 0;
  for (const TTreeItem& Item : Model.Items)
    Model.TreeWidth = std::max(Model.TreeWidth, Item.Offset + Item.Size);
}

double TreeScale(int64_t SurfaceWidth, int64_t TreeWidth) {
  return TreeWidth == 0 ? 0.0 : static_cast<double>(SurfaceWidth) / static_cast<double>(TreeWidth);
}

TRect ItemRect(const TTreeItem& Item, double Scale) {
  const int32_t Top = Item.Row * kRowHeight;
  // Both edges are rounded from unrounded offsets, so a block's right edge equals its next
  // sibling's left edge, without gap or overlap.
  return TRect{RoundToPixel(Scale * static_cast<double>(Item.Offset)), Top,
               RoundToPixel(Scale * static_cast<double>(Item.Offset + Item.Size)),
               Top + kRowHeight};
}

bool TooNarrow(const TTreeItem& Item, double Scale) {
  return static_cast<double>(Item.Size) * Scale < 1;
}

TColor ItemColor(const TTreeItem& Item, TColor Color1, TColor Color2, TColor Color3,
                 TColor Color4) {
  if (Item.Row % 2 != 0) return Item.Alternate ? Color1 : Color2;
  return Item.Alternate ? Color3 : Color4;
}

bool HasSeparator(const std::vector<TTreeItem>& Items, size_t Index, double Scale) {
  const TTreeItem& Item = Items[Index];
  if (static_cast<double>(Item.Size) * Scale >= 40) return true;
  if (Item.Parent < 0) return false;
  const TTreeItem& Parent = Items[static_cast<size_t>(Item.Parent)];
  // A narrow block still gets a separator when it starts at the left edge of a parent at least 40
  // pixels wide.
  return static_cast<double>(Parent.Size) * Scale >= 40 && Parent.Offset == Item.Offset;
}

int32_t LabelX(int32_t W, const TRect& Rect) {
  // Widened to 64 bits because edges may be saturated. A 50-pixel text in 10..100 starts at 30;
  // one that doesn't fit starts just inside the left edge.
  if (static_cast<int64_t>(W) < static_cast<int64_t>(Rect.Right) - Rect.Left - 5)
    return static_cast<int32_t>((static_cast<int64_t>(Rect.Left) + Rect.Right - W) / 2);
  return Rect.Left + 1;
}

int32_t ZoomInRange(int32_t Range, int32_t Visible) {
  const int64_t Next = 3 * static_cast<int64_t>(std::max(Range, Visible)) / 2;
  // A step past the limit leaves the range unchanged instead of clamping it.
  return Next > kMaxSurfaceExtent ? Range : static_cast<int32_t>(Next);
}

int32_t ZoomOutRange(int32_t Range, int32_t Visible) {
  return std::max(Visible, static_cast<int32_t>(2 * static_cast<int64_t>(Range) / 3));
}

int32_t VertRangeFor(int32_t MaxRow) {
  const int64_t Range = (static_cast<int64_t>(MaxRow) + 1) * kRowHeight;
  return static_cast<int32_t>(std::min<int64_t>(Range, kMaxSurfaceExtent));
}

}  // namespace qm
