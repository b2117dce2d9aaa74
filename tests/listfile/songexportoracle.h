// The exports as they were first written, one byte at a time into a
// string: the oracle the chunked exports are checked against. The one place
// they part is the M3U line of a path that a playlist reader would not read
// back whole (see songexport_test.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8chars.h"
#include "listfile/songexport.h"

namespace tunevault::oracle {
namespace detail {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Appends the text with every byte outside well-formed UTF-8 replaced by
// U+FFFD and every ASCII byte given to `ascii`, which appends it as it must
// appear.
template <class AsciiFn>
void AppendUtf8(std::string& out, std::string_view text, AsciiFn ascii) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ascii(out, text[i]);
      ++i;
      continue;
    }
    const size_t length = CharBytesAt(text, i);
    if (length == 1)
      out.append(kReplacement);
    else
      out.append(text.substr(i, length));
    i += length;
  }
}

inline void AppendTsvField(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\\': out.append("\\\\"); break;
      default: out.push_back(c);
    }
  }
}

inline void AppendCsvField(std::string& out, std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out.push_back('"');
  AppendUtf8(out, text, [](std::string& o, char c) {
    if (c == '"') o.push_back('"');
    o.push_back(c);
  });
  if (quoted) out.push_back('"');
}

inline void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  AppendUtf8(out, text, [](std::string& o, char c) {
    switch (c) {
      case '"': o.append("\\\""); break;
      case '\\': o.append("\\\\"); break;
      case '\b': o.append("\\b"); break;
      case '\f': o.append("\\f"); break;
      case '\n': o.append("\\n"); break;
      case '\r': o.append("\\r"); break;
      case '\t': o.append("\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          o.append("\\u00");
          o.push_back(kHex[(c >> 4) & 0xF]);
          o.push_back(kHex[c & 0xF]);
        } else {
          o.push_back(c);
        }
    }
  });
  out.push_back('"');
}

// A path as a line of a playlist: as it is, or, when it holds a line break,
// as a file: URI with every byte but the unreserved ones and '/' written as
// %XX.
inline void AppendPlaylistPath(std::string& out, std::string_view path) {
  if (path.find_first_of("\r\n") == std::string_view::npos) {
    out.append(path);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.append("file://");
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~' || c == '/';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
}

inline void AppendPlaylistTitle(std::string& out, std::string_view text) {
  for (const char c : text) out.push_back(c == '\r' || c == '\n' ? '?' : c);
}

// tsv and csv: a header line, then one line per record.
template <class FieldFn>
std::string SeparatedText(const std::vector<SongRecord>& records, bool withFiles, bool withFormat, char separator,
                          FieldFn field) {
  std::string out = withFiles ? std::string("artist") + separator + "song" + separator + "size" + separator + "path\n"
                              : std::string("artist") + separator + "song\n";
  if (withFormat) out.insert(out.size() - 1, std::string(1, separator) + "format");
  for (const SongRecord& r : records) {
    field(out, r.artist);
    out.push_back(separator);
    field(out, r.song);
    if (withFiles) {
      out.push_back(separator);
      out.append(std::to_string(r.bytes));
      out.push_back(separator);
      field(out, r.path);
      if (withFormat) {
        out.push_back(separator);
        field(out, r.format);
      }
    }
    out.push_back('\n');
  }
  return out;
}

inline std::string JsonText(const std::vector<SongRecord>& records, bool withFiles, bool withFormat) {
  if (records.empty()) return "[]\n";
  std::string out = "[\n";
  for (size_t i = 0; i < records.size(); ++i) {
    const SongRecord& r = records[i];
    out.append("{\"artist\": ");
    AppendJsonString(out, r.artist);
    out.append(", \"song\": ");
    AppendJsonString(out, r.song);
    if (withFiles) {
      out.append(", \"size\": ");
      out.append(std::to_string(r.bytes));
      out.append(", \"path\": ");
      AppendJsonString(out, r.path);
      if (withFormat) {
        out.append(", \"format\": ");
        AppendJsonString(out, r.format);
      }
    }
    out.append(i + 1 < records.size() ? "},\n" : "}\n");
  }
  out.append("]\n");
  return out;
}

inline std::string PlaylistText(const std::vector<SongRecord>& records) {
  std::string out = "#EXTM3U\n";
  for (const SongRecord& r : records) {
    out.append("#EXTINF:-1,");
    AppendPlaylistTitle(out, r.artist);
    if (!r.artist.empty() && !r.song.empty()) out.append(" - ");
    AppendPlaylistTitle(out, r.song);
    out.push_back('\n');
    AppendPlaylistPath(out, r.path);
    out.push_back('\n');
  }
  return out;
}


}  // namespace detail

inline std::string ExportText(ExportFormat format, const std::vector<SongRecord>& records, bool withFiles,
                              bool withFormat = false) {
  withFormat = withFormat && withFiles;
  switch (format) {
    case ExportFormat::kTsv: return detail::SeparatedText(records, withFiles, withFormat, '\t', detail::AppendTsvField);
    case ExportFormat::kCsv: return detail::SeparatedText(records, withFiles, withFormat, ',', detail::AppendCsvField);
    case ExportFormat::kJson: return detail::JsonText(records, withFiles, withFormat);
    case ExportFormat::kM3u: return detail::PlaylistText(records);
  }
  return {};
}

}  // namespace tunevault::oracle
