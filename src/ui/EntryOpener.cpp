#include "EntryOpener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QString>
#include <utility>

namespace {

// Through Qt's desktop services, never a shell command line; a failure is not reported.
void DesktopOpen(const std::string& Path) {
  QDesktopServices::openUrl(EntryUrl(Path));
}

TEntryOpener& CurrentOpener() {
  static TEntryOpener Opener = DesktopOpen;
  return Opener;
}

}  // namespace

QUrl EntryUrl(const std::string& Path) {
#ifdef Q_OS_WIN
  // Paths are in the ANSI code page; Qt makes file URLs of drive and UNC paths.
  return QUrl::fromLocalFile(
      QString::fromLocal8Bit(Path.data(), static_cast<qsizetype>(Path.size())));
#else
  const QByteArray Bytes(Path.data(), static_cast<qsizetype>(Path.size()));
  return QUrl::fromEncoded(QByteArray("file://") + Bytes.toPercentEncoding("/"), QUrl::StrictMode);
#endif
}

void OpenEntry(const std::string& Path) {
  // A copy, so that an opener may replace itself while it runs.
  const TEntryOpener Opener = CurrentOpener();
  Opener(Path);
}

TEntryOpener SetEntryOpener(TEntryOpener Opener) {
  if (!Opener) Opener = DesktopOpen;
  return std::exchange(CurrentOpener(), std::move(Opener));
}
