// The window's settings and how they are loaded and saved: the values in the order they are
// read, their defaults, and what a damaged value does. A window supplies the store and shows
// the error the load or save throws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "SettingsStore.h"

namespace qm {

inline constexpr const char* kSettingsKey = "\\Software\\Quarrymap2";

// Colours are 0x00BBGGRR values (red in the low byte), the form they are stored in: the
// diagram's background, then its four block colours.
inline constexpr std::array<uint32_t, 5> kDefaultColors = {8421504, 9039832, 8511676, 6993303,
                                                           8702617};
inline constexpr int32_t kDefaultListFiles = 1000;
inline constexpr int32_t kDefaultTreeFiles = 3000;

struct TWindowSettings {
  std::array<uint32_t, 5> Colors = kDefaultColors;
  int32_t ListFiles = kDefaultListFiles;
  int32_t TreeFiles = kDefaultTreeFiles;
  // "Keep a history of scans": every scan the window makes is saved into the history.
  bool KeepHistory = false;
};

// What a load read: a value is absent when the key is missing or the reading stopped before it.
struct TReadSettings {
  std::array<std::optional<uint32_t>, 5> Colors;
  std::optional<int32_t> ListFiles;
  std::optional<int32_t> TreeFiles;
  std::optional<bool> KeepHistory;
};

class TSettingsKeeper {
 public:
  // Reads Color0..Color4, ListFiles and TreeFiles in that order, then KeepHistory where it is
  // stored (a setting added later: its absence is the default, not damage), and hands what was
  // read to Apply. A damaged value stops the reading: Apply still gets the values before it (so
  // that the window shows them), then the store's SettingsError is thrown on.
  void Load(SettingsStore& Store, const std::function<void(const TReadSettings&)>& Apply);
  // Writes every value. After a load that stopped at a damaged value, the store first keeps a
  // copy of what it holds: the values never read would otherwise be lost to the defaults.
  void Save(SettingsStore& Store, const TWindowSettings& Values);
  // Whether the last load stopped at a damaged value and no save has happened since.
  bool Unread() const { return Unread_; }

 private:
  bool Unread_ = false;
};

}  // namespace qm
