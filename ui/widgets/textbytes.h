// Conversions between the byte strings the program keeps and the QStrings
// the windows show. File names and list lines are bytes as the file system
// and the files give them; only what is put on screen is decoded.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

// Decodes bytes as UTF-8 for display; invalid bytes show as U+FFFD.
inline QString ShownText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Encodes what the user typed (a location tag) as
// the bytes the program stores.
inline std::string StoredText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}


// A path chosen in a dialog, as the bytes the file system expects.
inline std::string StoredPath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
