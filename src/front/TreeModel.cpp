#include "TreeModel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "Platform.h"
#include "WrapMath.h"

namespace qm {

namespace {

// Nearest integer, halves to the even neighbour, saturated to 32 bits.
int32_t RoundToPixel(double V) {
  const double R = std::nearbyint(V);
  if (!(R > static_cast<double>(std::numeric_limits<int32_t>::min())))
    return std::numeric_limits<int32_t>::min();
  if (R > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(R);
}

// The latest item index for each path: open addressing over the items' own paths, which
// stay put while the table lives.
class TPathIndex {
 public:
  TPathIndex(const std::vector<TTreeItem>& Model, size_t Count) : Items_(Model) {
    size_t Capacity = 16;
    while (Capacity < 2 * Count) Capacity *= 2;
    Slots_.assign(Capacity, TSlot{0, -1});
    Mask_ = Capacity - 1;
  }

  int32_t Find(std::string_view Path) const {
    const uint32_t Hash = HashOf(Path);
    for (size_t I = Hash & Mask_;; I = (I + 1) & Mask_) {
      const TSlot& S = Slots_[I];
      if (S.Index < 0) return -1;
      if (S.Hash == Hash && Items_[static_cast<size_t>(S.Index)].Path == Path) return S.Index;
    }
  }

  void Put(int32_t Index) {
    const std::string& Path = Items_[static_cast<size_t>(Index)].Path;
    const uint32_t Hash = HashOf(Path);
    for (size_t I = Hash & Mask_;; I = (I + 1) & Mask_) {
      TSlot& S = Slots_[I];
      if (S.Index < 0 || (S.Hash == Hash && Items_[static_cast<size_t>(S.Index)].Path == Path)) {
        S = TSlot{Hash, Index};
        return;
      }
    }
  }

 private:
  // Eight bytes a slot, so that the table stays small in the cache.
  struct TSlot {
    uint32_t Hash;
    int32_t Index;
  };
  static uint32_t HashOf(std::string_view Path) {
    const size_t H = std::hash<std::string_view>()(Path);
    return static_cast<uint32_t>(H ^ (H >> 32));
  }
  const std::vector<TTreeItem>& Items_;
  std::vector<TSlot> Slots_;
  size_t Mask_ = 0;
};

// Wide enough for the exact sum of any number of 64-bit sizes that a model can hold.
__extension__ typedef __int128 TWide;

// The span of an entry of Size whose parent has ParentSize and ParentSpan, its kept entries
// adding up to Sum. A parent's block stands for its size; where that is the largest value, the
// true size may be more, and at least what its entries add up to. Entries share their parent's
// span in proportion to that; without squeezing, a span is the size itself.
int64_t SpanWithin(int64_t Size, int64_t ParentSize, int64_t ParentSpan, TWide Sum) {
  const TWide Whole = ParentSize == kMaxSize && Sum > ParentSize ? Sum : TWide{ParentSize};
  if (Whole == ParentSpan) return Size;
  return static_cast<int64_t>(TWide{Size} * ParentSpan / Whole);
}

// An entry's path into a kept item's string, whose buffer serves again.
void CopyPath(const TAllfilesArr& Files, size_t K, std::string& Out) {
  Out = Files[K].Path;
}
void CopyPath(const TCompactResult& Files, size_t K, std::string& Out) {
  Out.clear();
  Files.Path(K, Out);
}

template <class TFiles>
void BuildFrom(const TFiles& Files, int32_t Limit, TTreeModel& Model) {
  Model.MaxRow = 0;
  const size_t N = std::min(Files.size(), static_cast<size_t>(std::max(Limit, 0)));
  // Every field of every item is written below; the strings of a previous model are
  // reused as buffers.
  Model.Items.resize(N);
  // The latest item with each path, and the latest child of each parent (slot 0 for the
  // parentless ones): the same answers as searching backwards from each item, in one pass.
  TPathIndex LatestByPath(Model.Items, N);
  std::vector<int32_t> LastChild(N + 1, -1);
  std::vector<int32_t> LeftNeighbour(N, -1);
  std::vector<TWide> ChildSum(N + 1, 0);  // the sizes of each parent's kept entries, exactly

  for (size_t I = 0; I < N; ++I) {
    const size_t K = Files.size() - 1 - I;
    TTreeItem& Item = Model.Items[I];
    CopyPath(Files, K, Item.Path);
    Item.Size = Files[K].Size;
    Item.Entry = K;
    Item.Row = 0;
    Item.Parent = -1;
    Item.Alternate = false;

    if (const int32_t P = LatestByPath.Find(ParentPath(Item.Path)); P >= 0) {
      const TTreeItem& Parent = Model.Items[static_cast<size_t>(P)];
      Item.Parent = P;
      Item.Row = Parent.Row + 1;
      Item.Alternate = Parent.Alternate;
      Model.MaxRow = std::max(Model.MaxRow, Item.Row);
    }

    const auto Slot = static_cast<size_t>(Item.Parent + 1);
    if (LastChild[Slot] >= 0)
      Item.Alternate = !Model.Items[static_cast<size_t>(LastChild[Slot])].Alternate;
    LeftNeighbour[I] = LastChild[Slot];
    LastChild[Slot] = static_cast<int32_t>(I);
    ChildSum[Slot] += Item.Size;
    LatestByPath.Put(static_cast<int32_t>(I));
  }

  // Parents and left neighbours come first, so one pass in index order places every block.
  Model.TreeWidth = 0;
  for (size_t I = 0; I < N; ++I) {
    TTreeItem& Item = Model.Items[I];
    const auto Slot = static_cast<size_t>(Item.Parent + 1);
    if (Item.Parent >= 0) {
      const TTreeItem& Parent = Model.Items[static_cast<size_t>(Item.Parent)];
      Item.Span = SpanWithin(Item.Size, Parent.Size, Parent.Span, ChildSum[Slot]);
      Item.Offset = Parent.Offset;
    } else {
      Item.Span = SpanWithin(Item.Size, kMaxSize, kMaxSize, ChildSum[Slot]);
      Item.Offset = 0;
    }
    if (const int32_t Left = LeftNeighbour[I]; Left >= 0) {
      const TTreeItem& L = Model.Items[static_cast<size_t>(Left)];
      Item.Offset = SatAdd(L.Offset, L.Span);
    }
    Model.TreeWidth = std::max(Model.TreeWidth, SatAdd(Item.Offset, Item.Span));
  }
}

}  // namespace

void BuildTreeModel(const TAllfilesArr& Files, int32_t Limit, TTreeModel& Model) {
  BuildFrom(Files, Limit, Model);
}

void BuildTreeModel(const TCompactResult& Files, int32_t Limit, TTreeModel& Model) {
  BuildFrom(Files, Limit, Model);
}

double TreeScale(int64_t SurfaceWidth, int64_t TreeWidth) {
  return TreeWidth == 0 ? 0.0 : static_cast<double>(SurfaceWidth) / static_cast<double>(TreeWidth);
}

TRect ItemRect(const TTreeItem& Item, double Scale) {
  const int32_t Top = Item.Row * kRowHeight;
  return TRect{RoundToPixel(Scale * static_cast<double>(Item.Offset)), Top,
               RoundToPixel(Scale * static_cast<double>(SatAdd(Item.Offset, Item.Span))),
               Top + kRowHeight};
}

bool TooNarrow(const TTreeItem& Item, double Scale) {
  return static_cast<double>(Item.Span) * Scale < 1;
}

std::optional<TRect> PaintedRect(const TTreeItem& Item, double Scale, const TRect& Area) {
  if (TooNarrow(Item, Scale)) return std::nullopt;
  const int32_t Top = Item.Row * kRowHeight;
  if (Top >= Area.Bottom || Top + kRowHeight <= Area.Top) return std::nullopt;
  const TRect R = ItemRect(Item, Scale);
  if (R.Left >= Area.Right || R.Right <= Area.Left) return std::nullopt;
  return R;
}

int32_t ItemAt(const std::vector<TTreeItem>& Items, double Scale, int32_t X, int32_t Y) {
  for (size_t I = 0; I < Items.size(); ++I) {
    const int32_t Top = Items[I].Row * kRowHeight;
    if (Y < Top || Y >= Top + kRowHeight) continue;  // the cheap test first
    const TRect R = ItemRect(Items[I], Scale);
    if (R.Left <= X && X < R.Right) return static_cast<int32_t>(I);
  }
  return -1;
}

TColor ItemColor(const TTreeItem& Item, TColor Color1, TColor Color2, TColor Color3,
                 TColor Color4) {
  if (Item.Row % 2 != 0) return Item.Alternate ? Color1 : Color2;
  return Item.Alternate ? Color3 : Color4;
}

bool HasSeparator(const std::vector<TTreeItem>& Items, size_t Index, double Scale) {
  const TTreeItem& Item = Items[Index];
  if (static_cast<double>(Item.Span) * Scale >= 40) return true;
  if (Item.Parent < 0) return false;
  const TTreeItem& Parent = Items[static_cast<size_t>(Item.Parent)];
  return static_cast<double>(Parent.Span) * Scale >= 40 && Parent.Offset == Item.Offset;
}

int32_t LabelX(int32_t W, const TRect& Rect) {
  if (static_cast<int64_t>(W) < static_cast<int64_t>(Rect.Right) - Rect.Left - 5)
    return static_cast<int32_t>((static_cast<int64_t>(Rect.Left) + Rect.Right - W) / 2);
  return Rect.Left + 1;
}

int32_t ZoomInRange(int32_t Range, int32_t Visible) {
  const int64_t Next = 3 * static_cast<int64_t>(std::max(Range, Visible)) / 2;
  return Next > kMaxSurfaceExtent ? Range : static_cast<int32_t>(Next);
}

int32_t ZoomOutRange(int32_t Range, int32_t Visible) {
  return std::max(Visible, static_cast<int32_t>(2 * static_cast<int64_t>(Range) / 3));
}

TScrollBars ScrollBarsFor(int32_t FullWidth, int32_t FullHeight, int32_t VBarWidth,
                          int32_t HBarHeight, int32_t HorzRange, int32_t VertRange) {
  bool NeedV = VertRange > FullHeight;
  bool NeedH = HorzRange > FullWidth - (NeedV ? VBarWidth : 0);
  if (NeedH && !NeedV) NeedV = VertRange > FullHeight - HBarHeight;
  if (NeedV) NeedH = HorzRange > FullWidth - VBarWidth;
  return TScrollBars{NeedH, NeedV, std::max(FullWidth - (NeedV ? VBarWidth : 0), 0),
                     std::max(FullHeight - (NeedH ? HBarHeight : 0), 0)};
}

int32_t VertRangeFor(int32_t MaxRow) {
  const int64_t Range = (static_cast<int64_t>(MaxRow) + 1) * kRowHeight;
  return static_cast<int32_t>(std::min<int64_t>(Range, kMaxSurfaceExtent));
}

}  // namespace qm
