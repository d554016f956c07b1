#include "EntryOpener.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <utility>

#include "PathText.h"
#include "Platform.h"
#include "ScanPath.h"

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

std::string PathOfUrl(const QUrl& Url) {
  if (!Url.isLocalFile()) return {};
  if constexpr (!qm::kNamesAreRawBytes) {
    return BytesFromText(Url.toLocalFile());
  } else {
    // Another machine's file is no path here.
    if (!Url.host().isEmpty() && Url.host() != QLatin1String("localhost")) return {};
    return QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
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

void ShowInFolder(const std::string& Path) {
  // The entry itself is selected, so a directory is named without its trailing separator.
  std::string Item = Path;
  if (Item.size() > 1 && qm::EndsWithPathDelim(Item)) Item.pop_back();
  const std::string Folder(qm::ParentPath(Item));
  QDBusConnection Bus = QDBusConnection::sessionBus();
  if (!Bus.isConnected()) {
    OpenEntry(Folder);
    return;
  }
  QDBusMessage Call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  Call << QStringList{QString::fromLatin1(EntryUrl(Item).toEncoded())} << QString();
  // Asynchronous: starting a file manager may take seconds, and the window stays responsive.
  auto* Watcher = new QDBusPendingCallWatcher(Bus.asyncCall(Call, 10000), qApp);
  QObject::connect(Watcher, &QDBusPendingCallWatcher::finished, qApp,
                   [Folder](QDBusPendingCallWatcher* Done) {
                     if (Done->isError()) OpenEntry(Folder);
                     Done->deleteLater();
                   });
}

std::unique_ptr<QMimeData> PathMimeData(const std::string& Path) {
  auto Data = std::make_unique<QMimeData>();
  Data->setText(TextFromBytes(Path));
  Data->setData(QStringLiteral("text/uri-list"), EntryUrl(Path).toEncoded() + "\r\n");
  return Data;
}
