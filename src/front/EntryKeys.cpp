/*
 * Maps a key press and its modifiers to one entry action by fixed rules; combinations that match
 * no rule give None.
 */
#include "EntryKeys.h"

namespace qm {

namespace {

// Shift and Ctrl must be exactly as asked and Alt up, so Ctrl+Shift+C copies nothing.
bool Only(TKeyMods Mods, bool Shift, bool Ctrl) {
  return Mods.Shift == Shift && Mods.Ctrl == Ctrl && !Mods.Alt;
}

}  // namespace

bool OpensEntryMenu(TKey Key, TKeyMods Mods) {
  return Key == TKey::Menu || (Key == TKey::F10 && Only(Mods, true, false));
}

TEntryKey EntryKeyAction(TKey Key, TKeyMods Mods) {
  // Comes first because the switch has no case for Menu or F10.
  if (OpensEntryMenu(Key, Mods)) return TEntryKey::Menu;
  switch (Key) {
    case TKey::Enter:
      return Only(Mods, false, false) ? TEntryKey::Open : TEntryKey::None;
    case TKey::Delete:
      if (Only(Mods, false, false)) return TEntryKey::MoveToTrash;
      return Only(Mods, true, false) ? TEntryKey::DeletePermanently : TEntryKey::None;
    case TKey::C:
    case TKey::Insert:
      return Only(Mods, false, true) ? TEntryKey::CopyPath : TEntryKey::None;
    case TKey::Copy:
      return Only(Mods, false, false) ? TEntryKey::CopyPath : TEntryKey::None;
    default:
      return TEntryKey::None;
  }
}

}  // namespace qm
