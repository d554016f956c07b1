// A Qt key event in the words of the shared key rule (front/EntryKeys.h).
#pragma once

#include <QKeyEvent>

#include "EntryKeys.h"

inline qm::TKey FrontKey(const QKeyEvent& Event) {
  switch (Event.key()) {
    case Qt::Key_Menu:
      return qm::TKey::Menu;
    case Qt::Key_F10:
      return qm::TKey::F10;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return qm::TKey::Enter;
    case Qt::Key_Delete:
      return qm::TKey::Delete;
    case Qt::Key_Insert:
      return qm::TKey::Insert;
    case Qt::Key_C:
      return qm::TKey::C;
    case Qt::Key_Copy:
    case Qt::Key_F16:  // the Copy key of keyboards that send it as F16
      return qm::TKey::Copy;
    default:
      return qm::TKey::Other;
  }
}

// The keypad's flag is no modifier a person holds.
inline qm::TKeyMods FrontMods(const QKeyEvent& Event) {
  const Qt::KeyboardModifiers Mods = Event.modifiers();
  return {Mods.testFlag(Qt::ShiftModifier), Mods.testFlag(Qt::ControlModifier),
          Mods.testFlag(Qt::AltModifier) || Mods.testFlag(Qt::MetaModifier)};
}
