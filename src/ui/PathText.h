// The one conversion between the engine's byte strings (paths, file-system names, the system's
// texts) and the window's text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Bytes in the system's encoding of file names (UTF-8: Linux's, and what the Windows OS layer
// converts names to) as text; bytes in no valid encoding still show, as replacement characters.
QString TextFromBytes(std::string_view Bytes);

// Text in the system's encoding of file names, as the engine takes paths.
std::string BytesFromText(const QString& Text);
