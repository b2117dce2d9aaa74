#include "listfile/exportreader.h"

#include <simdjson.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/linecursor.h"
#include "base/utf8chars.h"

namespace tunevault {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameByte(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The first line of a text, without its line end.
std::string_view FirstLine(std::string_view text) {
  const size_t end = text.find('\n');
  std::string_view line = end == std::string_view::npos ? text : text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The names of a header line whose fields `separator` parts, when each is a
// field name and there are two or more.
bool HeaderNames(std::string_view line, char separator, std::vector<std::string_view>& names) {
  names.clear();
  for (size_t begin = 0;;) {
    const size_t end = std::min(line.find(separator, begin), line.size());
    const std::string_view name = line.substr(begin, end - begin);
    if (name.empty() || !IsLetter(name.front())) return false;
    for (const char c : name)
      if (!IsNameByte(c)) return false;
    names.push_back(name);
    if (end == line.size()) break;
    begin = end + 1;
  }
  return names.size() >= 2;
}

// Which wanted field each column of a header is: its index in `wanted`, or
// -1 for a field not asked for.
std::vector<int> ColumnsOf(const std::vector<std::string_view>& names, std::span<const std::string_view> wanted,
                           std::vector<bool>& named) {
  std::vector<int> columns(names.size(), -1);
  for (size_t c = 0; c < names.size(); ++c) {
    for (size_t w = 0; w < wanted.size(); ++w) {
      if (SameName(names[c], wanted[w]) && !named[w]) {
        columns[c] = static_cast<int>(w);
        named[w] = true;
        break;
      }
    }
  }
  return columns;
}

// A tsv field with its escapes read back, into `out`.
void UnescapeTsv(std::string_view field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out.push_back(field[i]);
      continue;
    }
    switch (field[i + 1]) {
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default: out.push_back('\\'); continue;
    }
    ++i;
  }
}

bool ReadTsv(std::string_view text, std::span<const std::string_view> wanted, std::vector<bool>& named,
             const std::function<void(std::span<const std::string_view>)>& record) {
  std::vector<std::string_view> names;
  if (!HeaderNames(FirstLine(text), '\t', names)) return false;
  const std::vector<int> columns = ColumnsOf(names, wanted, named);
  std::vector<std::string> texts(wanted.size());
  std::vector<std::string_view> values(wanted.size());
  LineCursor lines(text);
  std::string_view line;
  lines.Next(line);  // the header
  while (lines.Next(line)) {
    if (line.empty()) continue;
    for (std::string_view& value : values) value = {};
    size_t begin = 0;
    for (size_t c = 0; c < columns.size() && begin <= line.size(); ++c) {
      const size_t end = std::min(line.find('\t', begin), line.size());
      if (columns[c] >= 0) {
        const auto w = static_cast<size_t>(columns[c]);
        const std::string_view field = line.substr(begin, end - begin);
        if (field.find('\\') == std::string_view::npos) {
          values[w] = field;
        } else {
          UnescapeTsv(field, texts[w]);
          values[w] = texts[w];
        }
      }
      begin = end + 1;
    }
    record(values);
  }
  return true;
}

// The records of a CSV text, one at a time from the line after the header.
// A record's fields run up to an unquoted line end; a quoted field may hold
// commas, doubled quotes and line ends. (The steps work on a copy of the
// text and the position in locals, which the stores of the values cannot
// touch.)
class CsvRecords {
 public:
  CsvRecords(std::string_view text, size_t at) : text_(text), at_(at) {}

  bool More() const { return at_ < text_.size(); }

  // Puts in `values` (each cleared first) the next record's fields that
  // `columns` wants, an unquoted one in place and a quoted one read back
  // into `texts`; whether the record holds anything: a line with no byte
  // but its line end holds no record.
  bool Next(const std::vector<int>& columns, std::vector<std::string>& texts, std::vector<std::string_view>& values) {
    const std::string_view text = text_;
    size_t at = at_;
    for (std::string_view& value : values) value = {};
    bool any = false;
    for (size_t column = 0;; ++column) {
      std::string_view field;
      const bool wasQuoted = NextField(text, at, quoted_, field);
      any = any || wasQuoted || !field.empty() || At(text, at, ',');
      if (column < columns.size() && columns[column] >= 0) {
        const auto w = static_cast<size_t>(columns[column]);
        if (wasQuoted) {
          texts[w] = quoted_;
          values[w] = texts[w];
        } else {
          values[w] = field;
        }
      }
      if (!At(text, at, ',')) break;
      ++at;
    }
    if (at < text.size()) ++at;  // the line end
    at_ = at;
    return any;
  }

 private:
  static bool At(std::string_view text, size_t at, char c) { return at < text.size() && text[at] == c; }
  static size_t FieldEnd(std::string_view text, size_t at) {
    return std::min(text.find_first_of(",\n", at), text.size());
  }

  // The field from `at` to the next comma or line end, which is left to
  // read: whether it is quoted (its text then in `quoted`); an unquoted
  // one, in `field`, without the CR of a CR LF.
  static bool NextField(std::string_view text, size_t& at, std::string& quoted, std::string_view& field) {
    if (At(text, at, '"')) {
      QuotedField(text, ++at, quoted);
      return true;
    }
    const size_t end = FieldEnd(text, at);
    field = text.substr(at, end - at);
    at = end;
    if (!field.empty() && field.back() == '\r' && (at == text.size() || text[at] == '\n')) field.remove_suffix(1);
    return false;
  }

  // A quoted field from past its opening quote, into `quoted`: up to its
  // closing quote, with "" read as one quote, and then whatever stands
  // between the closing quote and the next comma or line end, but for the
  // CR of a CR LF.
  static void QuotedField(std::string_view text, size_t& at, std::string& quoted) {
    quoted.clear();
    while (at < text.size()) {
      if (text[at] != '"') {
        const size_t next = std::min(text.find('"', at), text.size());
        quoted.append(text.substr(at, next - at));
        at = next;
      } else if (at + 1 < text.size() && text[at + 1] == '"') {
        quoted.push_back('"');
        at += 2;
      } else {
        ++at;
        break;
      }
    }
    const size_t end = FieldEnd(text, at);
    std::string_view rest = text.substr(at, end - at);
    if (!rest.empty() && rest.back() == '\r' && end < text.size() && text[end] == '\n') rest.remove_suffix(1);
    quoted.append(rest);
    at = end;
  }

  std::string_view text_;
  size_t at_;
  std::string quoted_;
};

bool ReadCsv(std::string_view text, std::span<const std::string_view> wanted, std::vector<bool>& named,
             const std::function<void(std::span<const std::string_view>)>& record) {
  std::vector<std::string_view> names;
  const std::string_view header = FirstLine(text);
  if (!HeaderNames(header, ',', names)) return false;
  const std::vector<int> columns = ColumnsOf(names, wanted, named);
  std::vector<std::string> texts(wanted.size());
  std::vector<std::string_view> values(wanted.size());
  const bool crlf = text.size() > header.size() && text[header.size()] == '\r';
  CsvRecords records(text, std::min(text.size(), header.size() + (crlf ? 2 : 1)));
  while (records.More()) {
    if (records.Next(columns, texts, values)) record(values);
  }
  return true;
}

// What a JSON value reads as: its text (a string unescaped, a number or
// true or false as written, null as empty), passed over (an array or an
// object is no value of a song), or broken JSON.
enum class JsonValueRead { kValue, kPassedOver, kBroken };

JsonValueRead ReadJsonValue(simdjson::ondemand::value& value, std::string_view& got) {
  got = {};
  simdjson::ondemand::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return JsonValueRead::kBroken;
  switch (type) {
    case simdjson::ondemand::json_type::string:
      if (value.get_string().get(got) != simdjson::SUCCESS) return JsonValueRead::kBroken;
      return JsonValueRead::kValue;
    case simdjson::ondemand::json_type::null: {
      bool null = false;
      if (value.is_null().get(null) != simdjson::SUCCESS || !null) return JsonValueRead::kBroken;
      return JsonValueRead::kValue;
    }
    case simdjson::ondemand::json_type::number:
    case simdjson::ondemand::json_type::boolean:
      got = value.raw_json_token();
      while (!got.empty() && IsBlank(got.back())) got.remove_suffix(1);
      return JsonValueRead::kValue;
    default: return JsonValueRead::kPassedOver;
  }
}

// One JSON object's values of the wanted fields into `values` (each
// cleared first), marking in `named` the fields it names; false where the
// JSON is broken.
bool ReadJsonObject(simdjson::ondemand::object& object, std::span<const std::string_view> wanted,
                    std::vector<bool>& named, std::vector<std::string_view>& values) {
  for (std::string_view& value : values) value = {};
  for (auto result : object) {
    simdjson::ondemand::field field;
    std::string_view key;
    if (std::move(result).get(field) != simdjson::SUCCESS || field.unescaped_key().get(key) != simdjson::SUCCESS)
      return false;
    size_t w = 0;
    while (w < wanted.size() && !SameName(key, wanted[w])) ++w;
    if (w == wanted.size()) continue;  // passed over as the parser goes on
    named[w] = true;
    std::string_view got;
    const JsonValueRead read = ReadJsonValue(field.value(), got);
    if (read == JsonValueRead::kBroken) return false;
    if (read == JsonValueRead::kValue) values[w] = got;
  }
  return true;
}

bool ReadJson(std::string_view text, std::span<const std::string_view> wanted, std::vector<bool>& named,
              const std::function<void(std::span<const std::string_view>)>& record) {
  simdjson::ondemand::parser parser;
  const simdjson::padded_string json(text);
  simdjson::ondemand::document doc;
  if (parser.iterate(json).get(doc) != simdjson::SUCCESS) return false;
  simdjson::ondemand::array array;
  if (doc.get_array().get(array) != simdjson::SUCCESS) return false;
  std::vector<std::string_view> values(wanted.size());
  for (auto element : array) {
    simdjson::ondemand::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS) return false;
    if (!ReadJsonObject(object, wanted, named, values)) return false;
    record(values);
  }
  return true;
}

// The bytes that end a line of a saved list, or the list, which no entry
// holds: a saved list shows them as '?'.
constexpr std::string_view kLineEnds("\r\n\x1a", 3);

void LineEndsShown(std::string& text) {
  for (char& c : text)
    if (kLineEnds.find(c) != std::string_view::npos) c = '?';
}

}  // namespace

ExportShape ExportShapeOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '[') {
    for (++i; i < text.size() && IsBlank(text[i]);) ++i;
    return i < text.size() && (text[i] == '{' || text[i] == ']') ? ExportShape::kJson : ExportShape::kNone;
  }
  std::vector<std::string_view> names;
  const std::string_view header = FirstLine(text);
  if (HeaderNames(header, '\t', names)) return ExportShape::kTsv;
  if (HeaderNames(header, ',', names)) return ExportShape::kCsv;
  return ExportShape::kNone;
}

bool ReadExportRecords(std::string_view text, ExportShape shape, std::span<const std::string_view> wanted,
                       std::vector<bool>& named, const std::function<void(std::span<const std::string_view>)>& record) {
  named.assign(wanted.size(), false);
  switch (shape) {
    case ExportShape::kTsv: return ReadTsv(text, wanted, named, record);
    case ExportShape::kCsv: return ReadCsv(text, wanted, named, record);
    case ExportShape::kJson: return ReadJson(text, wanted, named, record);
    case ExportShape::kNone: break;
  }
  return false;
}

namespace {

// The songs of an export as a song list gathers them, a record at a time:
// each entry, the list it belongs to and, when asked, its facts.
class ExportListGather {
 public:
  explicit ExportListGather(bool withFacts) : withFacts_(withFacts) {}

  // A record's values of artist, song, list and then the facts' fields,
  // as a saved list of the same song reads them: one space after the
  // artist, no trailing spaces after the song, and '?' for the bytes that
  // would end its line or the list.
  void Add(std::span<const std::string_view> values) {
    std::string_view kept = values[0], song = values[1];
    while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
    while (!song.empty() && song.back() == ' ') song.remove_suffix(1);
    artist_.assign(kept).push_back(' ');
    LineEndsShown(artist_);
    if (song.find_first_of(kLineEnds) != std::string_view::npos) {
      songText_.assign(song);
      LineEndsShown(songText_);
      song = songText_;
    }
    read_.Add(artist_, song);
    read_.NoteArtistChars(CharCount(artist_));
    const auto [at, added] = indexOf_.try_emplace(std::string(values[2]), static_cast<uint32_t>(names_.size()));
    if (added) names_.push_back(at->first);
    lists_.push_back(at->second);
    if (withFacts_) facts_.AddRecord(values.subspan(3));
  }

  size_t size() const { return read_.size(); }

  // Hands over what was gathered, `named` saying which of the fields the
  // export names: the facts when it names the size or any property, the
  // list names when it names the list, and which list each entry is on
  // when there are two or more.
  void Keep(const std::vector<bool>& named, EntryListBuilder& entries, std::vector<std::string>& listNames,
            std::vector<uint32_t>& listOf, EntryFacts* facts) {
    entries = std::move(read_);
    if (facts != nullptr && named.size() > 3) {
      facts_.hasBytes = named[3];
      facts_.hasProperties = std::find(named.begin() + 4, named.end(), true) != named.end();
      if (facts_.hasBytes || facts_.hasProperties) *facts = std::move(facts_);
    }
    if (!named[2] || names_.empty()) return;
    if (names_.size() > 1) listOf = std::move(lists_);
    listNames = std::move(names_);
  }

 private:
  bool withFacts_;
  EntryFacts facts_;
  EntryListBuilder read_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> indexOf_;
  std::vector<uint32_t> lists_;
  std::string artist_, songText_;
};

}  // namespace

ExportListRead ReadExportList(std::string_view text, EntryListBuilder& entries, std::vector<std::string>& listNames,
                              std::vector<uint32_t>& listOf, EntryFacts* facts) {
  const ExportShape shape = ExportShapeOf(text);
  if (shape == ExportShape::kNone) return ExportListRead::kNotExport;
  // artist, song, list, then what the facts are read from.
  std::vector<std::string_view> fields = {"artist", "song", "list"};
  if (facts != nullptr) fields.insert(fields.end(), EntryFacts::FieldNames().begin(), EntryFacts::FieldNames().end());
  std::vector<bool> named;
  ExportListGather gather(facts != nullptr);
  const bool ok = ReadExportRecords(text, shape, fields, named,
                                    [&gather](std::span<const std::string_view> values) { gather.Add(values); });
  // A JSON array with no objects names no fields, yet is an export of no
  // songs.
  const bool noRecords = gather.size() == 0 && shape == ExportShape::kJson;
  if (!ok || (!noRecords && (!named[0] || !named[1]))) return ExportListRead::kNoSongList;
  gather.Keep(named, entries, listNames, listOf, facts);
  return ExportListRead::kRead;
}

}  // namespace tunevault
