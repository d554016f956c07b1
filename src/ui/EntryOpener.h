// Opening an entry with the desktop's default action, shared by the list and the diagram.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

using TEntryOpener = std::function<void(const std::string& Path)>;

// Hands Path (raw bytes, as the scan found them) to the current opener.
void OpenEntry(const std::string& Path);

// Replaces the opener (an empty one restores the desktop's) and returns the previous one.
TEntryOpener SetEntryOpener(TEntryOpener Opener);

// The local-file URL of Path, built from its bytes so that names in no encoding survive.
QUrl EntryUrl(const std::string& Path);
