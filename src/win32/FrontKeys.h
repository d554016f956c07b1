// A virtual key and the modifiers held now, in the words of the shared key rule
// (front/EntryKeys.h).
#pragma once

#include "win/Win32.h"

#include "EntryKeys.h"

inline qm::TKey FrontKey(WPARAM VirtualKey) {
  switch (VirtualKey) {
    case VK_APPS:
      return qm::TKey::Menu;
    case VK_F10:
      return qm::TKey::F10;
    case VK_RETURN:
      return qm::TKey::Enter;
    case VK_DELETE:
      return qm::TKey::Delete;
    case VK_INSERT:
      return qm::TKey::Insert;
    case 'C':
      return qm::TKey::C;
    default:
      return qm::TKey::Other;
  }
}

inline qm::TKeyMods HeldMods() {
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}
