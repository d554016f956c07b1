#include <iterator>

#include "DoSearchU.h"

// Items is its own capacity: elements past LastItem are spare slots, and it grows by
// old length * 2 + 100 so that a scan of millions of entries reallocates only a few times.
TAllfilesRec& TSearchedDrive::NextItem() {
  ++LastItem;
  if (static_cast<size_t>(LastItem) >= Items.size()) {
    // The filled part moves into the new storage and the old storage goes before the new empty
    // elements are made, so the two arrays never both hold a full length at once. The new
    // storage is laid out for large pages (see LargeBlockAllocator).
    const size_t Length = Items.size() * 2 + 100;
    TAllfilesArr Grown;
    Grown.reserve(Length);
    Grown.insert(Grown.end(), std::make_move_iterator(Items.begin()),
                 std::make_move_iterator(Items.end()));
    Items.swap(Grown);
    Grown = TAllfilesArr();
    Items.resize(Length);
  }
  return Items[static_cast<size_t>(LastItem)];
}

void TSearchedDrive::AddItem(const std::string& Path, int64_t Size, int64_t DataSize) {
  TAllfilesRec& Item = NextItem();
  Item.Path = Path;
  Item.Size = Size;
  Item.DataSize = DataSize;
}

void TSearchedDrive::AddError(const std::string& Path, int32_t Code) {
  Errors.push_back(TAllfilesRec{Path, Code, 0});
}
