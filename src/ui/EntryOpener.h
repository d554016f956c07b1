// What the desktop does with an entry, shared by the list and the diagram: open it with its
// default action, show it in the file manager, put its path on the clipboard.
#pragma once

#include <QUrl>
#include <functional>
#include <memory>
#include <string>

class QMimeData;

using TEntryOpener = std::function<void(const std::string& Path)>;

// Hands Path (raw bytes, as the scan found them) to the current opener.
void OpenEntry(const std::string& Path);

// Replaces the opener (an empty one restores the desktop's) and returns the previous one.
TEntryOpener SetEntryOpener(TEntryOpener Opener);

// The local-file URL of Path, built from its bytes so that names in no encoding survive.
QUrl EntryUrl(const std::string& Path);

// The reverse: the path's bytes of a local-file URL (such as a drop brings), names in no
// encoding included; empty for any other URL.
std::string PathOfUrl(const QUrl& Url);

// Asks the desktop's file manager to show Path selected in its folder (the freedesktop
// FileManager1 service on the session bus); where none answers, opens the folder holding Path
// with OpenEntry. Returns at once; the answer is awaited in the event loop.
void ShowInFolder(const std::string& Path);

// The clipboard's content for Path: the path as text, and as a text/uri-list file URL made from
// its bytes, so that a name in no encoding still pastes into a file manager.
std::unique_ptr<QMimeData> PathMimeData(const std::string& Path);
