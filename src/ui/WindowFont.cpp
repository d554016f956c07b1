#include "WindowFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <initializer_list>

namespace {

bool DrawsText(const QFont& Font) {
  return QFontMetrics(Font).inFont(QLatin1Char('A'));
}

// Wanted where it is installed, else the system's font of that kind, else a spare family in the
// system font's size: the first of them that draws (and, for a fixed-pitch kind, whose every
// character is as wide as the next: the system's monospace choice may be a family with some
// double-width characters, such as Noto Sans Mono, which lines of text cannot align with).
QFont UsableFont(const QFont& Wanted, const QFont& System,
                 std::initializer_list<const char*> Spares, bool FixedPitch = false) {
  const auto Fits = [FixedPitch](const QFont& Font) {
    return DrawsText(Font) && (!FixedPitch || QFontInfo(Font).fixedPitch());
  };
  if (QFontInfo(Wanted).family().compare(Wanted.family(), Qt::CaseInsensitive) == 0 &&
      DrawsText(Wanted))
    return Wanted;
  if (Fits(System)) return System;
  for (const char* Family : Spares) {
    QFont Spare(System);
    Spare.setFamily(QString::fromLatin1(Family));
    if (Fits(Spare)) return Spare;
  }
  return System;
}

}  // namespace

QFont WindowFont() {
  QFont Classic(QStringLiteral("MS Sans Serif"));
  Classic.setPixelSize(11);
  QFont Sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  Sans.setPointSize(8);
  return UsableFont(Classic, Sans, {"DejaVu Sans", "Liberation Sans", "sans-serif"});
}

QFont HelpFont() {
  QFont Classic(QStringLiteral("Courier New"));
  Classic.setPixelSize(16);
  QFont Mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  Mono.setPixelSize(16);
  return UsableFont(Classic, Mono, {"DejaVu Sans Mono", "Liberation Mono", "monospace"}, true);
}
