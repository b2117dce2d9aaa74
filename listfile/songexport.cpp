#include "listfile/songexport.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "base/bytebuffer.h"
#include "base/chunkedtext.h"
#include "base/parallelparts.h"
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

// Eight bytes at a time: whether any of them is below `n` (n at most 0x80),
// equal to `b`, or at 0x80 and above.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x80 * kOnes;
uint64_t Load8(const char* p) {
  uint64_t block;
  memcpy(&block, p, 8);
  return block;
}
bool AnyBelow(uint64_t block, uint8_t n) { return ((block - n * kOnes) & ~block & kHighs) != 0; }
bool AnyEqual(uint64_t block, uint8_t b) { return AnyBelow(block ^ (b * kOnes), 1); }
bool AnyHigh(uint64_t block) { return (block & kHighs) != 0; }

// How many bytes at the start of the text need no escaping, as
// `special8` (on eight bytes) and `special` (on one) say.
template <class Special8, class Special>
size_t PlainPrefix(std::string_view text, const Special8& special8, const Special& special) {
  size_t i = 0;
  while (text.size() - i >= 8 && !special8(Load8(text.data() + i))) i += 8;
  while (i < text.size() && !special(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// An output that writes bytes at a position the caller has made room for.
struct Cursor {
  char* at;
  void Put(char c) { *at++ = c; }
  void Put(std::string_view bytes) {
    if (!bytes.empty()) memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
};

constexpr size_t kNumberBytes = 24;
void PutNumber(Cursor& out, int64_t number) { out.at = std::to_chars(out.at, out.at + kNumberBytes, number).ptr; }

// Puts the text with every byte outside well-formed UTF-8 replaced by
// U+FFFD and every ASCII byte given to `ascii`, which puts it as it must
// appear.
template <class AsciiFn>
void PutUtf8(Cursor& out, std::string_view text, size_t from, AsciiFn ascii) {
  for (size_t i = from; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ascii(out, text[i]);
      ++i;
      continue;
    }
    const size_t length = CharBytesAt(text, i);
    if (length == 1)
      out.Put(kReplacement);
    else
      out.Put(text.substr(i, length));
    i += length;
  }
}

void PutTsvField(Cursor& out, std::string_view text) {
  const size_t plain = PlainPrefix(
      text, [](uint64_t b) { return AnyBelow(b, 0x20) || AnyEqual(b, '\\'); },
      [](unsigned char c) { return c < 0x20 || c == '\\'; });
  if (plain == text.size()) return out.Put(text);
  {
    Cursor& o = out;
    o.Put(text.substr(0, plain));
    for (size_t i = plain; i < text.size(); ++i) {
      switch (const char c = text[i]) {
        case '\t': o.Put("\\t"); break;
        case '\n': o.Put("\\n"); break;
        case '\r': o.Put("\\r"); break;
        case '\\': o.Put("\\\\"); break;
        default: o.Put(c);
      }
    }
  }
}

void PutCsvField(Cursor& out, std::string_view text) {
  const size_t plain = PlainPrefix(
      text, [](uint64_t b) { return AnyHigh(b) || AnyBelow(b, 0x20) || AnyEqual(b, ',') || AnyEqual(b, '"'); },
      [](unsigned char c) { return c >= 0x80 || c < 0x20 || c == ',' || c == '"'; });
  if (plain == text.size()) return out.Put(text);
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  {
    Cursor& o = out;
    if (quoted) o.Put('"');
    o.Put(text.substr(0, plain));
    PutUtf8(o, text, plain, [](Cursor& to, char c) {
      if (c == '"') to.Put('"');
      to.Put(c);
    });
    if (quoted) o.Put('"');
  }
}

void PutJsonString(Cursor& out, std::string_view text) {
  const size_t plain = PlainPrefix(
      text, [](uint64_t b) { return AnyHigh(b) || AnyBelow(b, 0x20) || AnyEqual(b, '"') || AnyEqual(b, '\\'); },
      [](unsigned char c) { return c >= 0x80 || c < 0x20 || c == '"' || c == '\\'; });
  {
    Cursor& o = out;
    o.Put('"');
    o.Put(text.substr(0, plain));
    PutUtf8(o, text, plain, [](Cursor& to, char c) {
      switch (c) {
        case '"': to.Put("\\\""); break;
        case '\\': to.Put("\\\\"); break;
        case '\b': to.Put("\\b"); break;
        case '\f': to.Put("\\f"); break;
        case '\n': to.Put("\\n"); break;
        case '\r': to.Put("\\r"); break;
        case '\t': to.Put("\\t"); break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            to.Put("\\u00");
            to.Put(kHex[(c >> 4) & 0xF]);
            to.Put(kHex[c & 0xF]);
          } else {
            to.Put(c);
          }
      }
    });
    o.Put('"');
  }
}

// Bytes that end a line of a playlist, or the whole playlist as the list
// reader reads it.
bool EndsPlaylistLine(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the path, written as it is, would read back from a playlist as
// another file: a line break or Ctrl-Z ends its line or the playlist; blanks
// at either end are trimmed and a '#' first makes the line a comment; the
// reader takes the name after the last '/' or '\\', so a '\\' in the name
// cuts it; and in a line that holds "://" the reader decodes the name's %XX
// escapes.
bool PathNeedsAddress(std::string_view path) {
  if (path.empty()) return false;
  const size_t plain = PlainPrefix(
      path, [](uint64_t b) { return AnyBelow(b, 0x20); }, [](unsigned char c) { return c < 0x20; });
  if (plain < path.size() && std::any_of(path.begin() + static_cast<ptrdiff_t>(plain), path.end(), EndsPlaylistLine))
    return true;
  if (IsBlank(path.front()) || IsBlank(path.back()) || path.front() == '#') return true;
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.find('\\') != std::string_view::npos) return true;
  return name.find('%') != std::string_view::npos && path.find("://") != std::string_view::npos;
}

// A path as a line of a playlist: as it is, or, when it would not read back
// so, as a file: URI with every byte but the unreserved ones and '/' written
// as %XX.
void PutPlaylistPath(Cursor& out, std::string_view path) {
  if (!PathNeedsAddress(path)) return out.Put(path);
  {
    Cursor& o = out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    o.Put("file://");
    for (const char c : path) {
      const auto byte = static_cast<unsigned char>(c);
      const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
      if (unreserved) {
        o.Put(c);
      } else {
        o.Put('%');
        o.Put(kHex[byte >> 4]);
        o.Put(kHex[byte & 0xF]);
      }
    }
  }
}

// A title shows the bytes that would end its line or the playlist as '?'.
void PutPlaylistTitle(Cursor& out, std::string_view text) {
  char* const at = out.at;
  out.Put(text);
  const size_t plain = PlainPrefix(
      text, [](uint64_t b) { return AnyBelow(b, 0x20); }, [](unsigned char c) { return c < 0x20; });
  for (size_t i = plain; i < text.size(); ++i) {
    if (EndsPlaylistLine(text[i])) at[i] = '?';
  }
}

// The audio properties' fields, in order.
enum class PropertyField { kNone, kCodec, kLossless, kBitrate, kSampleRate, kBits, kDuration, kAlbum, kTrack, kProblem };
constexpr std::string_view kPropertyNames[] = {"codec", "lossless", "bitrate", "samplerate", "bits",
                                               "duration", "album", "track", "problem"};

// The fields of a record, in the order every format writes them: a text
// or a number of the record, or one of its audio properties.
struct ExportField {
  std::string_view name;
  std::string_view SongRecord::*text = nullptr;
  int64_t SongRecord::*number = nullptr;
  PropertyField property = PropertyField::kNone;
};

std::vector<ExportField> ExportFields(bool withFiles, bool withFormat, bool withList, bool withProperties) {
  std::vector<ExportField> fields = {{"artist", &SongRecord::artist}, {"song", &SongRecord::song}};
  if (withList) fields.push_back({"list", &SongRecord::list});
  if (withFiles) {
    fields.push_back({"size", nullptr, &SongRecord::bytes});
    fields.push_back({"path", &SongRecord::path});
    if (withFormat) fields.push_back({"format", &SongRecord::format});
  }
  if (withProperties) {
    int next = static_cast<int>(PropertyField::kCodec);
    for (const std::string_view name : kPropertyNames)
      fields.push_back({name, nullptr, nullptr, static_cast<PropertyField>(next++)});
  }
  return fields;
}

void PutMilliseconds(Cursor& out, int64_t ms) {
  PutNumber(out, ms / 1000);
  out.Put('.');
  const auto rest = static_cast<int>(ms % 1000);
  out.Put(static_cast<char>('0' + rest / 100));
  out.Put(static_cast<char>('0' + rest / 10 % 10));
  out.Put(static_cast<char>('0' + rest % 10));
}

// Where a property is a text (codec, album, problem), its text; otherwise
// whether it is known, and then it is put as a number by PutPropertyNumber.
bool PropertyText(PropertyField field, const PropertiesView& p, std::string_view& text) {
  switch (field) {
    case PropertyField::kCodec: text = AudioCodecName(p.codec); return true;
    case PropertyField::kAlbum: text = p.album; return true;
    case PropertyField::kProblem: text = p.problem; return true;
    default: return false;
  }
}

bool PropertyKnown(PropertyField field, const PropertiesView& p) {
  const bool read = p.codec != AudioCodec::kUnknown;
  switch (field) {
    case PropertyField::kLossless: return read;
    case PropertyField::kBitrate: return read && p.bitrate != 0;
    case PropertyField::kSampleRate: return read && p.sampleRate != 0;
    case PropertyField::kBits: return read && p.bits != 0;
    case PropertyField::kDuration: return read && p.durationMs >= 0;
    case PropertyField::kTrack: return p.track != 0;
    default: return false;
  }
}

void PutPropertyNumber(Cursor& out, PropertyField field, const PropertiesView& p, bool json) {
  switch (field) {
    case PropertyField::kLossless: out.Put(json ? (p.lossless ? "true" : "false") : (p.lossless ? "1" : "0")); break;
    case PropertyField::kBitrate: PutNumber(out, p.bitrate); break;
    case PropertyField::kSampleRate: PutNumber(out, p.sampleRate); break;
    case PropertyField::kBits: PutNumber(out, p.bits); break;
    case PropertyField::kDuration: PutMilliseconds(out, p.durationMs); break;
    case PropertyField::kTrack: PutNumber(out, p.track); break;
    default: break;
  }
}

// One format's text: what comes before the records, each record, and what
// comes after them.
class ExportLayout {
 public:
  ExportLayout(ExportFormat format, bool withFiles, bool withFormat, bool withList = false, bool withProperties = false)
      : format_(format), withProperties_(withProperties),
        fields_(ExportFields(withFiles, withFormat, withList, withProperties)) {}

  void Head(ByteBuffer& buffer, size_t records) const {
    size_t most = 16;
    for (const ExportField& field : fields_) most += field.name.size() + 1;
    Cursor out{buffer.Grow(most)};
    switch (format_) {
      case ExportFormat::kTsv:
      case ExportFormat::kCsv:
        for (size_t f = 0; f < fields_.size(); ++f) {
          if (f > 0) PutBytes(out, Separator());
          PutBytes(out, fields_[f].name);
        }
        PutBytes(out, "\n");
        break;
      case ExportFormat::kJson: PutBytes(out, records == 0 ? "[]\n" : "[\n"); break;
      case ExportFormat::kM3u: PutBytes(out, "#EXTM3U\n"); break;
    }
    Keep(buffer, out);
  }

  // Room for the record is made once, for the most its fields can take
  // escaped (RecordRoom); then the format puts its fields.
  void Record(ByteBuffer& buffer, const SongRecord& r, bool last) const {
    static const PropertiesView kNone;
    const PropertiesView& p = r.properties != nullptr ? *r.properties : kNone;
    Cursor out{buffer.Grow(RecordRoom(r, p))};
    switch (format_) {
      case ExportFormat::kTsv:
      case ExportFormat::kCsv: PutDelimitedRecord(out, r, p); break;
      case ExportFormat::kJson: PutJsonRecord(out, r, p, last); break;
      case ExportFormat::kM3u: PutPlaylistEntry(out, r, p); break;
    }
    Keep(buffer, out);
  }

  void Tail(ByteBuffer& buffer, size_t records) const {
    if (format_ == ExportFormat::kJson && records > 0) buffer.Append("]\n");
  }

 private:
  // Bytes a record takes beside its fields' texts and names, and a field
  // beside its text and name (quotes, separators, a number).
  static constexpr size_t kRecordBytes = 32;
  static constexpr size_t kFieldBytes = 8 + kNumberBytes;

  static void PutBytes(Cursor& out, std::string_view bytes) { out.Put(bytes); }

  // The most bytes the record can take: its fields' names and texts, each
  // text byte escaped to at most six (a JSON \u00XX), and the room of
  // every field's number and punctuation.
  size_t RecordRoom(const SongRecord& r, const PropertiesView& p) const {
    size_t most = kRecordBytes;
    for (const ExportField& field : fields_) {
      most += field.name.size() + kFieldBytes;
      if (field.text) most += 6 * (r.*field.text).size();
    }
    if (withProperties_) most += 6 * (p.album.size() + p.problem.size());
    return most;
  }

  // A TSV or CSV line: the fields between separators, an unknown property
  // as an empty field.
  void PutDelimitedRecord(Cursor& out, const SongRecord& r, const PropertiesView& p) const {
    for (size_t f = 0; f < fields_.size(); ++f) {
      if (f > 0) PutBytes(out, Separator());
      PutDelimitedField(out, fields_[f], r, p);
    }
    PutBytes(out, "\n");
  }

  void PutDelimitedField(Cursor& out, const ExportField& field, const SongRecord& r, const PropertiesView& p) const {
    std::string_view text;
    if (field.number) return PutNumber(out, r.*field.number);
    if (field.property == PropertyField::kNone) {
      text = r.*field.text;
    } else if (!PropertyText(field.property, p, text)) {
      if (PropertyKnown(field.property, p)) PutPropertyNumber(out, field.property, p, false);
      return;
    }
    if (format_ == ExportFormat::kTsv) PutTsvField(out, text);
    else PutCsvField(out, text);
  }

  // A JSON object on a line of its own, each field by its name, an unknown
  // property as null; every object but the last followed by a comma.
  void PutJsonRecord(Cursor& out, const SongRecord& r, const PropertiesView& p, bool last) const {
    for (size_t f = 0; f < fields_.size(); ++f) {
      PutBytes(out, f == 0 ? "{\"" : ", \"");
      PutBytes(out, fields_[f].name);
      PutBytes(out, "\": ");
      PutJsonField(out, fields_[f], r, p);
    }
    PutBytes(out, last ? "}\n" : "},\n");
  }

  static void PutJsonField(Cursor& out, const ExportField& field, const SongRecord& r, const PropertiesView& p) {
    std::string_view text;
    if (field.number) return PutNumber(out, r.*field.number);
    if (field.property == PropertyField::kNone) return PutJsonString(out, r.*field.text);
    if (PropertyText(field.property, p, text)) return PutJsonString(out, text);
    if (PropertyKnown(field.property, p)) return PutPropertyNumber(out, field.property, p, true);
    PutBytes(out, "null");
  }

  // Two lines of a playlist: "#EXTINF:" with the duration in whole seconds
  // (-1 when unknown) and "artist - song", then the path.
  void PutPlaylistEntry(Cursor& out, const SongRecord& r, const PropertiesView& p) const {
    if (withProperties_ && PropertyKnown(PropertyField::kDuration, p)) {
      PutBytes(out, "#EXTINF:");
      PutNumber(out, (p.durationMs + 500) / 1000);
      PutBytes(out, ",");
    } else {
      PutBytes(out, "#EXTINF:-1,");
    }
    PutPlaylistTitle(out, r.artist);
    if (!r.artist.empty() && !r.song.empty()) PutBytes(out, " - ");
    PutPlaylistTitle(out, r.song);
    PutBytes(out, "\n");
    PutPlaylistPath(out, r.path);
    PutBytes(out, "\n");
  }
  // Keeps, of the room made, the bytes the cursor wrote.
  static void Keep(ByteBuffer& buffer, const Cursor& out) {
    buffer.SetSize(static_cast<size_t>(out.at - buffer.data()));
  }

  std::string_view Separator() const { return format_ == ExportFormat::kTsv ? "\t" : ","; }

  ExportFormat format_;
  bool withProperties_;
  std::vector<ExportField> fields_;
};

constexpr size_t kChunkRecords = 4096;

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

namespace {

// The head, the records in chunks, the tail, as `layout` writes them;
// `source` hands out the records (its forRange) a chunk at a time, and
// every chunk is made on a thread of its own and handed to `write` in order.
template <class Layout, class Source>
int WriteInChunks(const Layout& layout, const Source& source, const std::function<int(std::string_view bytes)>& write) {
  const size_t count = source.count;
  const size_t recordChunks = (count + kChunkRecords - 1) / kChunkRecords;
  return WriteChunks(
      recordChunks + 2, PartsFor(count),
      [&](size_t chunk, ByteBuffer& out) {
        if (chunk == 0) return layout.Head(out, count);
        if (chunk == recordChunks + 1) return layout.Tail(out, count);
        const size_t begin = (chunk - 1) * kChunkRecords;
        size_t index = begin;
        source.forRange(begin, std::min(count, begin + kChunkRecords),
                        [&](const auto& record) { layout.Record(out, record, ++index == count); });
      },
      write);
}

}  // namespace

int WriteExport(ExportFormat format, const RecordSource& records, bool withFiles, bool withFormat, bool withList,
                const std::function<int(std::string_view bytes)>& write) {
  return WriteInChunks(ExportLayout(format, withFiles, withFormat, withList), records, write);
}

int WriteExport(ExportFormat format, const RecordSource& records, bool withFiles, bool withFormat, bool withList,
                bool withProperties, const std::function<int(std::string_view bytes)>& write) {
  return WriteInChunks(ExportLayout(format, withFiles, withFormat, withList, withProperties), records, write);
}

const std::vector<std::string_view>& PropertyFieldNames() {
  static const std::vector<std::string_view> names(std::begin(kPropertyNames), std::end(kPropertyNames));
  return names;
}

std::string DurationText(int64_t ms) {
  if (ms < 0) return {};
  char text[kNumberBytes + 8];
  Cursor out{text};
  PutMilliseconds(out, ms);
  return std::string(text, out.at);
}

std::string ExportText(ExportFormat format, const std::vector<SongRecord>& records, bool withFiles,
                       bool withFormat, bool withList, bool withProperties) {
  const RecordSource source{records.size(), [&records](size_t begin, size_t end, const RecordFn& fn) {
                              for (size_t i = begin; i < end; ++i) fn(records[i]);
                            }};
  std::string text;
  const ExportLayout layout(format, withFiles, withFormat, withList, withProperties);
  const int error = WriteInChunks(layout, source, [&text](std::string_view bytes) {
    text.append(bytes);
    return 0;
  });
  if (error != 0) throw std::bad_alloc();
  return text;
}

void AppendTsvText(std::string& out, std::string_view text) {
  // An escaped byte takes at most two.
  const size_t before = out.size();
  out.resize(before + 2 * text.size());
  Cursor cursor{out.data() + before};
  PutTsvField(cursor, text);
  out.resize(static_cast<size_t>(cursor.at - out.data()));
}

namespace {

// The layout of records of any columns, as ExportLayout lays out a song's.
class TableLayout {
 public:
  TableLayout(ExportFormat format, const std::vector<ExportColumn>& columns) : format_(format), columns_(columns) {}

  void Head(ByteBuffer& buffer, size_t records) const {
    if (format_ == ExportFormat::kJson) return buffer.Append(records == 0 ? "[]\n" : "[\n");
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (c > 0) buffer.Append(Separator());
      buffer.Append(columns_[c].name);
    }
    buffer.Append("\n");
  }

  // Room for the row is made once, for the most its cells can take
  // escaped; then each cell is put as the format puts it.
  void Record(ByteBuffer& buffer, const std::vector<std::string_view>& cells, bool last) const {
    size_t most = 32;
    for (size_t c = 0; c < columns_.size(); ++c) most += columns_[c].name.size() + 16 + 6 * cells[c].size();
    Cursor out{buffer.Grow(most)};
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (format_ == ExportFormat::kJson) {
        out.Put(c == 0 ? "{\"" : ", \"");
        out.Put(columns_[c].name);
        out.Put("\": ");
        PutJsonCell(out, columns_[c].kind, cells[c]);
        continue;
      }
      if (c > 0) out.Put(Separator());
      if (format_ == ExportFormat::kTsv)
        PutTsvField(out, cells[c]);
      else
        PutCsvField(out, cells[c]);
    }
    out.Put(format_ != ExportFormat::kJson ? "\n" : last ? "}\n" : "},\n");
    buffer.SetSize(static_cast<size_t>(out.at - buffer.data()));
  }

  void Tail(ByteBuffer& buffer, size_t records) const {
    if (format_ == ExportFormat::kJson && records > 0) buffer.Append("]\n");
  }

 private:
  std::string_view Separator() const { return format_ == ExportFormat::kTsv ? "\t" : ","; }

  // A cell as a JSON value: a text as a string, a flag as true or false,
  // an empty cell as null, a holding's "yes" as true, any other as it is.
  static void PutJsonCell(Cursor& out, FieldKind kind, std::string_view cell) {
    if (kind == FieldKind::kText) return PutJsonString(out, cell);
    if (kind == FieldKind::kFlag) return out.Put(cell == "1" ? "true" : "false");
    if (cell.empty()) return out.Put("null");
    if (kind == FieldKind::kHolding && cell == "yes") return out.Put("true");
    out.Put(cell);
  }

  ExportFormat format_;
  const std::vector<ExportColumn>& columns_;
};

}  // namespace

int WriteTableExport(ExportFormat format, const std::vector<ExportColumn>& columns, const TableSource& rows,
                     const std::function<int(std::string_view bytes)>& write) {
  return WriteInChunks(TableLayout(format, columns), rows, write);
}

std::string TableExportText(ExportFormat format, const std::vector<ExportColumn>& columns, const TableSource& rows) {
  std::string text;
  const int error = WriteTableExport(format, columns, rows, [&text](std::string_view bytes) {
    text.append(bytes);
    return 0;
  });
  if (error != 0) throw std::bad_alloc();
  return text;
}

}  // namespace tunevault
