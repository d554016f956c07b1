// The keys that act on an entry of the list (and open the menu on a block of the diagram), the
// same in every window: each window names its key and modifiers in these words and asks.
#pragma once

namespace qm {

// The keys the rule knows; every other key is Other. Copy is a keyboard's own Copy key.
enum class TKey { Other, Menu, F10, Enter, Delete, Insert, C, Copy };

struct TKeyMods {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};

// What a key does on an entry.
enum class TEntryKey { None, Menu, Open, CopyPath, MoveToTrash, DeletePermanently };

// The Menu key (whatever is held) or Shift+F10: the entry menu.
bool OpensEntryMenu(TKey Key, TKeyMods Mods);

// The list's keys, as the entry menu names them: the menu as above, Enter opens, Delete moves
// to the trash, Shift+Delete deletes, Ctrl+C, Ctrl+Insert and the Copy key copy the path.
TEntryKey EntryKeyAction(TKey Key, TKeyMods Mods);

}  // namespace qm
