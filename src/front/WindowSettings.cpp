/*
 * Moves the window's settings between one store key and plain structs, with Unread_ linking the
 * two ways: a load that throws sets it, and the next save then has the store keep a copy first.
 */
#include "WindowSettings.h"

namespace qm {

namespace {

constexpr const char* kKeepHistoryValue = "KeepHistory";

std::string ColorName(size_t I) {
  return "Color" + std::to_string(I);
}

}  // namespace

void TSettingsKeeper::Load(SettingsStore& Store,
                           const std::function<void(const TReadSettings&)>& Apply) {
  TReadSettings Read;
  try {
    if (Store.OpenKey(kSettingsKey, false)) {
      for (size_t I = 0; I < Read.Colors.size(); ++I)
        Read.Colors[I] = static_cast<uint32_t>(Store.ReadInteger(ColorName(I)));
      Read.ListFiles = Store.ReadInteger("ListFiles");
      Read.TreeFiles = Store.ReadInteger("TreeFiles");
      if (Store.ValueExists(kKeepHistoryValue))
        Read.KeepHistory = Store.ReadInteger(kKeepHistoryValue) != 0;
      Store.CloseKey();
    }
  } catch (...) {
    Apply(Read);
    Unread_ = true;
    throw;
  }
  // Outside the try, so that an exception from Apply is not taken for a damaged value.
  Apply(Read);
}

void TSettingsKeeper::Save(SettingsStore& Store, const TWindowSettings& Values) {
  if (Unread_) Store.KeepCopyBeforeWriting();
  if (!Store.OpenKey(kSettingsKey, true)) return;
  for (size_t I = 0; I < Values.Colors.size(); ++I)
    Store.WriteInteger(ColorName(I), static_cast<int32_t>(Values.Colors[I]));
  Store.WriteInteger("ListFiles", Values.ListFiles);
  Store.WriteInteger("TreeFiles", Values.TreeFiles);
  Store.WriteInteger(kKeepHistoryValue, Values.KeepHistory ? 1 : 0);
  Store.CloseKey();
  // Cleared last: a write that throws leaves it set for the next save.
  Unread_ = false;
}

}  // namespace qm
