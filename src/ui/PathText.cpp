/*
 * Wraps QFile's file-name decoding and encoding; passing the length spares Bytes a terminating
 * null.
 */
#include "PathText.h"

#include <QByteArray>
#include <QFile>

QString TextFromBytes(std::string_view Bytes) {
  return QFile::decodeName(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
}

std::string BytesFromText(const QString& Text) {
  return QFile::encodeName(Text).toStdString();
}
