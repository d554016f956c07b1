#include "WindowFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

QFont WindowFont() {
  if (QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")))
    return QFont(QStringLiteral("MS Sans Serif"), 8);
  QFont Font(QStringLiteral("Sans Serif"), 8);
  Font.setStyleHint(QFont::SansSerif);
  // Without a usable face the text would come out as boxes; take the general font then.
  if (!QFontMetrics(Font).inFont(QLatin1Char('A'))) {
    Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Font.setPointSize(8);
  }
  return Font;
}
