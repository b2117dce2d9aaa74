#include "listfile/songexport.h"

#include "base/utf8chars.h"

namespace tunevault {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::string_view WithoutLastSpace(std::string_view text) {
  if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view WithoutFirstSpace(std::string_view text) {
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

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

void AppendTsvField(std::string& out, std::string_view text) {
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

void AppendCsvField(std::string& out, std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out.push_back('"');
  AppendUtf8(out, text, [](std::string& o, char c) {
    if (c == '"') o.push_back('"');
    o.push_back(c);
  });
  if (quoted) out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view text) {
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
void AppendPlaylistPath(std::string& out, std::string_view path) {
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

void AppendPlaylistTitle(std::string& out, std::string_view text) {
  for (const char c : text) out.push_back(c == '\r' || c == '\n' ? '?' : c);
}

// tsv and csv: a header line, then one line per record.
template <class FieldFn>
std::string SeparatedText(const std::vector<SongRecord>& records, bool withFiles, bool withFormat, bool withList,
                          char separator, FieldFn field) {
  std::string out("artist");
  out.append(1, separator).append("song");
  if (withList) out.append(1, separator).append("list");
  if (withFiles) out.append(1, separator).append("size").append(1, separator).append("path");
  if (withFormat) out.append(1, separator).append("format");
  out.push_back('\n');
  for (const SongRecord& r : records) {
    field(out, r.artist);
    out.push_back(separator);
    field(out, r.song);
    if (withList) {
      out.push_back(separator);
      field(out, r.list);
    }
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

std::string JsonText(const std::vector<SongRecord>& records, bool withFiles, bool withFormat, bool withList) {
  if (records.empty()) return "[]\n";
  std::string out = "[\n";
  for (size_t i = 0; i < records.size(); ++i) {
    const SongRecord& r = records[i];
    out.append("{\"artist\": ");
    AppendJsonString(out, r.artist);
    out.append(", \"song\": ");
    AppendJsonString(out, r.song);
    if (withList) {
      out.append(", \"list\": ");
      AppendJsonString(out, r.list);
    }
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

std::string PlaylistText(const std::vector<SongRecord>& records) {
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

}  // namespace

std::optional<ExportFormat> ParseExportFormat(std::string_view name) {
  if (name == "tsv") return ExportFormat::kTsv;
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "json") return ExportFormat::kJson;
  if (name == "m3u") return ExportFormat::kM3u;
  return std::nullopt;
}

SongRecord SearchRecord(std::string_view artist, std::string_view song, int64_t bytes, std::string_view path) {
  return {WithoutLastSpace(artist), WithoutFirstSpace(song), bytes, path};
}

SongRecord ListRecord(std::string_view artist, std::string_view song) { return {WithoutLastSpace(artist), song, 0, {}}; }

void AppendTsvText(std::string& out, std::string_view text) { AppendTsvField(out, text); }

std::string ExportText(ExportFormat format, const std::vector<SongRecord>& records, bool withFiles, bool withFormat,
                       bool withList) {
  withFormat = withFormat && withFiles;
  switch (format) {
    case ExportFormat::kTsv: return SeparatedText(records, withFiles, withFormat, withList, '\t', AppendTsvField);
    case ExportFormat::kCsv: return SeparatedText(records, withFiles, withFormat, withList, ',', AppendCsvField);
    case ExportFormat::kJson: return JsonText(records, withFiles, withFormat, withList);
    case ExportFormat::kM3u: return PlaylistText(records);
  }
  return {};
}

}  // namespace tunevault
