#include "EntryOpener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QString>
#include <utility>

#include "PathText.h"
#include "Platform.h"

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
  if constexpr (!qm::kNamesAreRawBytes) {
    // Names are text; Qt makes file URLs of drive and UNC paths.
    return QUrl::fromLocalFile(TextFromBytes(Path));
  } else {
    const QByteArray Bytes(Path.data(), static_cast<qsizetype>(Path.size()));
    return QUrl::fromEncoded(QByteArray("file://") + Bytes.toPercentEncoding("/"),
                             QUrl::StrictMode);
  }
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
