/*
 * Writes a web page that shows sections of tsv records as tables. Each section is read into
 * Records, whose header line decides how a column looks and sorts. Counts and charts go out as
 * finished markup, while the rows go out as JSON beside an empty table body, for the page's
 * script. All of it passes through one PageWriter, which hands it on in pieces and remembers an
 * error. Text from the records has to go through Text or Json, which escape it; Raw takes markup
 * and fields that were parsed as numbers.
 */
#include "page/htmlpage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include "base/linecursor.h"
#include "base/textdecode.h"
#include "base/utf8chars.h"
#include "page/pageassets.h"
#include "text/megabytetext.h"

namespace tunevault {
namespace {

// How a column shows its cells and how the page sorts it.
enum class Look {
  kText,
  kNumber,   // sorted as a number, to the right
  kSize,     // bytes, shown as "3.52 Mb"
  kSeconds,  // a length in seconds, shown as "3:25"
  kBitrate,  // kbit/s, shown as "320 kbit/s"
  kFlag,     // 1 or true shows as "yes", anything else as nothing
  kHolding,  // "yes" shows as a check mark
};

struct Column {
  std::string name;
  std::string title;
  Look look = Look::kText;
  bool found = false;  // the find box looks in it
};

struct KnownField {
  std::string_view name, title;
  Look look;
};

// Matched against the names in a section's header line. A name not found here keeps itself as its
// title and shows as text.
constexpr KnownField kKnownFields[] = {
    {"artist", "Artist/Group", Look::kText},  {"song", "Songname", Look::kText},
    {"list", "Location", Look::kText},        {"size", "Size", Look::kSize},
    {"path", "Path", Look::kText},            {"format", "Format", Look::kText},
    {"holders", "Holders", Look::kNumber},    {"from", "From", Look::kText},
    {"codec", "Codec", Look::kText},          {"lossless", "Lossless", Look::kFlag},
    {"bitrate", "Bitrate", Look::kBitrate},   {"samplerate", "Sample rate", Look::kNumber},
    {"bits", "Bits", Look::kNumber},          {"duration", "Length", Look::kSeconds},
    {"album", "Album", Look::kText},          {"track", "Track", Look::kNumber},
    {"problem", "Problem", Look::kText},
};

// One tsv field with its escapes undone.
std::string Unescaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. An escape not listed below
    // gives the character after it, so two backslashes become one.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out.push_back(field[i]);
      continue;
    }
    switch (field[++i]) {
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      default: out.push_back(field[i]);
    }
  }
  return out;
}

// Splits at the tabs before any escape is undone, so an escaped tab cannot split a field. An empty
// line gives one empty field, and a tab at the end gives an empty last one.
void SplitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    const std::string_view field = line.substr(start, tab == std::string_view::npos ? line.npos : tab - start);
    fields.push_back(field.find('\\') == std::string_view::npos ? std::string(field) : Unescaped(field));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

// Gives a value only when the whole text is a decimal integer within 64 bits: "320" gives 320,
// while "", "+5" and "320k" give nothing.
std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A section's records: its columns and the fields of every row.
struct Records {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;

  // Holding columns are passed over, so that a person called "list" or "codec" is not taken for
  // that field.
  std::optional<size_t> ColumnNamed(std::string_view name) const {
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c].name == name && columns[c].look != Look::kHolding) return c;
    return std::nullopt;
  }
};

Records ReadRecords(const PageSection& section) {
  Records records;
  LineCursor lines(section.tsv);
  std::string_view line;
  std::vector<std::string> fields;
  if (!lines.Next(line)) return records;
  SplitFields(line, fields);
  for (size_t c = 0; c < fields.size(); ++c) {
    Column column{fields[c], fields[c]};
    // Asked before the known names, so that a person's name cannot pick up a field's title or
    // look.
    if (c >= section.holdingsFrom) {
      column.look = Look::kHolding;
    } else {
      for (const KnownField& known : kKnownFields) {
        if (known.name != fields[c]) continue;
        column.title = known.title;
        column.look = known.look;
        column.found = known.name == "artist" || known.name == "song";
      }
    }
    records.columns.push_back(std::move(column));
  }
  while (lines.Next(line)) {
    SplitFields(line, fields);
    // A short row is filled up with empty fields and a long one is cut, so later code can index
    // each row by any column.
    fields.resize(records.columns.size());
    records.rows.push_back(fields);
  }
  return records;
}

// Appends the code point as UTF-8.
void AppendChar(std::string& out, char32_t c) {
  // The first byte tells the length and each further byte carries six bits: U+2409 becomes E2 90
  // 89.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// U+FFFD, the replacement character, as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string SecondsText(std::string_view seconds) {
  double value = 0;
  const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
  if (error != std::errc() || value < 0) return std::string(seconds);
  // Rounded before it is split into minutes and seconds, so that 59.6 gives 1:00 and not 0:60;
  // 204.6 gives 3:25.
  const auto whole = static_cast<int64_t>(value + 0.5);
  std::string text = std::to_string(whole / 60) + ":";
  if (whole % 60 < 10) text += "0";
  return text + std::to_string(whole % 60);
}

// The page under construction, written on in pieces.
class PageWriter {
 public:
  // Only a reference to the function is kept, so it must outlive the writer.
  explicit PageWriter(const std::function<int(std::string_view)>& write) : write_(write) {}

  std::string& out() { return out_; }
  void Text(std::string_view text) { AppendPageText(out_, text); }
  void Json(std::string_view text) { AppendPageJson(out_, text); }
  void Raw(std::string_view markup) { out_.append(markup); }
  // Hands on what is made once there is enough of it.
  int Flush(bool always = false) {
    // Less than 65536 bytes are held back unless `always` is set. After an error the function is
    // not called again and the same error comes back, so a caller may ask late without losing it.
    if (error_ != 0 || (!always && out_.size() < kPiece)) return error_;
    error_ = write_(out_);
    out_.clear();
    return error_;
  }

 private:
  static constexpr size_t kPiece = 1 << 16;
  const std::function<int(std::string_view)>& write_;
  std::string out_;
  int error_ = 0;
};

// One cell of a row as a JSON value in the page's data: the text shown,
// or, where the text shown does not sort as the value does, the text and
// the value in an array.
void WriteCell(PageWriter& page, const Column& column, const std::string& field) {
  // The value goes out without quotes, for the script to sort by, so it is passed only after the
  // field has parsed in full: a bitrate of 320 becomes ["320 kbit/s",320].
  const auto shownAs = [&page](std::string_view shown, std::string_view value) {
    page.Raw("[");
    page.Json(shown);
    page.Raw(",");
    page.Raw(value);
    page.Raw("]");
  };
  switch (column.look) {
    case Look::kText:
    case Look::kNumber: return page.Json(field);
    case Look::kSize:
      if (const std::optional<int64_t> bytes = Number(field)) return shownAs(MegabyteText(*bytes), field);
      // A field that is no number leaves the switch and is shown as it stands.
      break;
    case Look::kSeconds: {
      double seconds = 0;
      // A length may have a fraction, which Number would refuse.
      const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), seconds);
      if (error == std::errc() && end == field.data() + field.size()) return shownAs(SecondsText(field), field);
      break;
    }
    case Look::kBitrate:
      if (Number(field)) return shownAs(field + " kbit/s", field);
      break;
    case Look::kFlag: return page.Json(field == "1" || field == "true" ? "yes" : "");
    case Look::kHolding:
      // A holding is empty, "yes" or a size in bytes; other text is shown as it stands.
      if (field.empty() || field == "yes") return page.Json(field.empty() ? "" : "\u2713");
      if (const std::optional<int64_t> bytes = Number(field)) return shownAs(MegabyteText(*bytes), field);
      break;
  }
  page.Json(field);
}

// A bar chart as inline SVG: one bar a label, as long as its share of the
// largest, with the count and the share of `total` after it.
void WriteChart(PageWriter& page, std::string_view caption, const std::vector<std::pair<std::string, size_t>>& bars,
                size_t total) {
  // Besides skipping an empty chart, this keeps the percentage below from dividing by 0.
  if (bars.empty() || total == 0) return;
  constexpr int kLabel = 110, kBar = 150, kRow = 16, kTop = 16;
  size_t largest = 1;
  for (const auto& bar : bars) largest = std::max(largest, bar.second);
  const int height = kTop + kRow * static_cast<int>(bars.size());
  page.Raw("<svg role=img width=" + std::to_string(kLabel + kBar + 90) + " height=" + std::to_string(height) +
           " viewBox=\"0 0 " + std::to_string(kLabel + kBar + 90) + " " + std::to_string(height) + "\"><title>");
  page.Text(caption);
  page.Raw("</title><text x=0 y=11 font-weight=bold>");
  page.Text(caption);
  page.Raw("</text>");
  int y = kTop;
  for (const auto& [label, count] : bars) {
    // The largest count gets the full 150, so 3 beside a largest of 4 gets 112, and a count of 0
    // still draws a bar 1 wide. The percentage is rounded: 2 of 3 gives 67.
    const int width = std::max(1, static_cast<int>(static_cast<double>(count) * kBar / static_cast<double>(largest)));
    const int percent = static_cast<int>(static_cast<double>(count) * 100.0 / static_cast<double>(total) + 0.5);
    page.Raw("<text x=0 y=" + std::to_string(y + 11) + ">");
    page.Text(label.size() > 18 ? label.substr(0, SkipChars(label, 17)) + "\u2026" : label);
    page.Raw("</text><rect class=bar x=" + std::to_string(kLabel) + " y=" + std::to_string(y + 2) +
             " width=" + std::to_string(width) + " height=" + std::to_string(kRow - 4) + "></rect><text x=" +
             std::to_string(kLabel + width + 4) + " y=" + std::to_string(y + 11) + ">" + std::to_string(count) +
             " (" + std::to_string(percent) + "%)</text>");
    y += kRow;
  }
  page.Raw("</svg>");
}

// How many rows each value of a column has, in the order of first rows.
std::vector<std::pair<std::string, size_t>> CountsOf(const Records& records, size_t column) {
  std::vector<std::pair<std::string, size_t>> counts;
  // Holds each value's place in `counts`, because the map itself would put the values in sorted
  // order.
  std::map<std::string, size_t> at;
  for (const auto& row : records.rows) {
    const auto [it, added] = at.try_emplace(row[column], counts.size());
    if (added) counts.emplace_back(row[column], 0);
    ++counts[it->second].second;
  }
  return counts;
}

// How many songs each list, or each person, holds.
std::vector<std::pair<std::string, size_t>> HeldPerList(const Records& records) {
  // With a list column a row counts once, for its own list. Without one the filled cells of each
  // holding column are counted, so one song can count for several people.
  if (const std::optional<size_t> list = records.ColumnNamed("list")) return CountsOf(records, *list);
  std::vector<std::pair<std::string, size_t>> held;
  for (size_t c = 0; c < records.columns.size(); ++c) {
    if (records.columns[c].look != Look::kHolding) continue;
    size_t count = 0;
    for (const auto& row : records.rows) count += row[c].empty() ? 0 : 1;
    held.emplace_back(records.columns[c].name, count);
  }
  return held;
}

// Writes, for example, "3 songs: Ann 2, Bob 1". With neither a list column nor holdings only the
// number of songs is written.
void WriteCounts(PageWriter& page, const Records& records) {
  const size_t songs = records.rows.size();
  page.Raw("<p class=counts>");
  page.Raw(std::to_string(songs) + (songs == 1 ? " song" : " songs"));
  const std::vector<std::pair<std::string, size_t>> held = HeldPerList(records);
  for (size_t i = 0; i < held.size(); ++i) {
    page.Raw(i == 0 ? ": " : ", ");
    page.Text(held[i].first);
    page.Raw(" ");
    page.Raw(std::to_string(held[i].second));
  }
  page.Raw("</p>\n");
}

// The summary of the audio properties, where the records hold them.
void WriteSummary(PageWriter& page, const Records& records) {
  const std::optional<size_t> codec = records.ColumnNamed("codec");
  // The codec column decides for all the charts: without it even the songs per list are not drawn.
  if (!codec || records.rows.empty()) return;
  page.Raw("<div class=charts>");
  WriteChart(page, "Songs per list", HeldPerList(records), records.rows.size());
  std::vector<std::pair<std::string, size_t>> formats;
  // Rows without a codec are left out of the bars and of this total, so the shares are of the
  // songs whose format is known.
  size_t known = 0;
  for (auto& [name, count] : CountsOf(records, *codec)) {
    if (name.empty()) continue;
    known += count;
    formats.emplace_back(name, count);
  }
  // Largest first; being stable, the sort keeps equal counts in the order of their first rows.
  std::stable_sort(formats.begin(), formats.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  WriteChart(page, "Formats", formats, known);
  if (const std::optional<size_t> lossless = records.ColumnNamed("lossless")) {
    // Any other value, an empty field included, counts on neither side. When no row says either,
    // the total is 0 and WriteChart draws nothing.
    size_t yes = 0, no = 0;
    for (const auto& row : records.rows) {
      const std::string& flag = row[*lossless];
      if (flag == "1" || flag == "true") ++yes;
      else if (flag == "0" || flag == "false") ++no;
    }
    WriteChart(page, "Lossless", {{"lossless", yes}, {"lossy", no}}, yes + no);
  }
  if (const std::optional<size_t> bitrate = records.ColumnNamed("bitrate")) {
    // Each band is held by the first rate above it, and the limits must rise for the search below
    // to work.
    static constexpr std::pair<int64_t, std::string_view> kBands[] = {
        {128, "below 128"}, {192, "128 to 191"}, {256, "192 to 255"}, {320, "256 to 319"}, {INT64_MAX, "320 and more"}};
    std::vector<std::pair<std::string, size_t>> bands;
    for (const auto& band : kBands) bands.emplace_back(band.second, 0);
    size_t counted = 0;
    for (const auto& row : records.rows) {
      const std::optional<int64_t> rate = Number(row[*bitrate]);
      if (!rate) continue;
      // Steps on to the first band whose limit is above the rate: 256 passes the limits 128, 192
      // and 256 and lands in "256 to 319".
      size_t b = 0;
      while (*rate >= kBands[b].first) ++b;
      ++bands[b].second;
      ++counted;
    }
    // Empty bands go only after the counting, because `b` indexes the full set.
    std::erase_if(bands, [](const auto& band) { return band.second == 0; });
    WriteChart(page, "Bitrates (kbit/s)", bands, counted);
  }
  page.Raw("</div>\n");
}

int WriteSection(PageWriter& page, const PageSection& section) {
  const Records records = ReadRecords(section);
  page.Raw("<section>\n");
  if (!section.heading.empty()) {
    page.Raw("<h2>");
    page.Text(section.heading);
    page.Raw("</h2>\n");
  }
  WriteCounts(page, records);
  WriteSummary(page, records);
  page.Raw("<table class=songs><thead><tr>");
  for (const Column& column : records.columns) {
    page.Raw("<th scope=col");
    // The class tells holdings, columns with a number behind them and the path apart, and data-f
    // marks the columns for the find box.
    if (column.look == Look::kHolding)
      page.Raw(" class=h");
    else if (column.look != Look::kText && column.look != Look::kFlag)
      page.Raw(" class=n");
    else if (column.name == "path")
      page.Raw(" class=p");
    if (column.found) page.Raw(" data-f");
    page.Raw(">");
    page.Text(column.title);
  }
  page.Raw("</thead>\n<tbody></tbody></table>\n<script type=application/json>[\n");
  for (size_t r = 0; r < records.rows.size(); ++r) {
    page.Raw("[");
    for (size_t c = 0; c < records.columns.size(); ++c) {
      if (c > 0) page.Raw(",");
      WriteCell(page, records.columns[c], records.rows[r][c]);
    }
    // JSON allows no comma after the last element.
    page.Raw(r + 1 < records.rows.size() ? "],\n" : "]\n");
    // Asked after each row, so that a long list goes out in pieces and a failed write ends the
    // loop.
    if (const int error = page.Flush(); error != 0) return error;
  }
  page.Raw("]</script>\n");
  page.Raw("</section>\n");
  return page.Flush();
}

}  // namespace

void AppendPageChars(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Control characters show as their pictures: a tab, 0x09, becomes U+2409, and 0x7F, which lies
    // outside that run, gets U+2421.
    if (byte < 0x80) {
      if (byte < 0x20)
        AppendChar(out, 0x2400 + byte);
      else if (byte == 0x7F)
        AppendChar(out, 0x2421);
      else
        out.push_back(text[i]);
      ++i;
      continue;
    }
    // A length of 1 for a byte of 0x80 or more means that no longer UTF-8 character starts here,
    // so the byte is read as Windows-1252: a lone 0x80 becomes the euro sign.
    const size_t length = CharBytesAt(text, i);
    if (length == 1) {
      // Windows-1252 leaves five bytes undefined; they read as C1 controls.
      const char32_t c = Windows1252Char(byte);
      if (c >= 0x80 && c < 0xA0)
        out.append(kReplacement);
      else
        AppendChar(out, c);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out.append(kReplacement);  // U+0080 to U+009F
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

void AppendPageText(std::string& out, std::string_view text) {
  std::string shown;
  AppendPageChars(shown, text);
  // Going byte by byte leaves longer characters whole, since in UTF-8 all their bytes are 0x80 or
  // more and match no case. Both quotes are escaped too, so the result can also stand in a quoted
  // attribute.
  for (const char c : shown) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.push_back(c);
    }
  }
}

void AppendPageJson(std::string& out, std::string_view text) {
  // The text as the page shows it, then as a JSON string that no "</script>"
  // or "<!--" can end early.
  std::string shown;
  // This also replaces the control characters, which a JSON string may not hold bare, so for JSON
  // itself only the quote and the backslash are left to escape.
  AppendPageChars(shown, text);
  out.push_back('"');
  for (const char c : shown) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '<': out.append("\\u003c"); break;
      case '>': out.append("\\u003e"); break;
      case '&': out.append("\\u0026"); break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
}

int WriteHtmlPage(const PageContent& content, const std::function<int(std::string_view)>& write) {
  PageWriter page(write);
  // The policy lets the page use its own inline style and script and data: images and load nothing
  // else, so whatever the style or script needs has to be inside the page.
  page.Raw(
      "<!DOCTYPE html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n"
      "<meta http-equiv=Content-Security-Policy content=\"default-src 'none'; style-src 'unsafe-inline'; "
      "script-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=viewport content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=generator content=\"Tunevault\">\n<title>");
  page.Text(content.title);
  page.Raw("</title>\n<style>");
  page.Raw(kPageStyle);
  page.Raw("</style>\n</head>\n<body>\n<header>\n<h1>");
  page.Text(content.title);
  page.Raw("</h1>\n");
  if (!content.note.empty()) {
    page.Raw("<p class=note>");
    page.Text(content.note);
    page.Raw("</p>\n");
  }
  page.Raw(
      "<div class=controls><input id=find type=search placeholder=\"Find artist or song\" aria-label=Find "
      "autocomplete=off><span id=shown></span></div>\n</header>\n"
      "<noscript><p class=nojs>The songs show when JavaScript is on.</p></noscript>\n<main>\n");
  for (const PageSection& section : content.sections)
    if (const int error = WriteSection(page, section); error != 0) return error;
  page.Raw("</main>\n<script>");
  page.Raw(kPageScript);
  page.Raw("</script>\n</body>\n</html>\n");
  // Forced, because what is left may be smaller than a piece and would otherwise stay behind.
  return page.Flush(true);
}

std::string HtmlPageText(const PageContent& page) {
  std::string text;
  // Returning 0 tells the writer that the piece was taken, so the page runs on to its end.
  const int error = WriteHtmlPage(page, [&text](std::string_view bytes) {
    text.append(bytes);
    return 0;
  });
  if (error != 0) throw std::bad_alloc();
  return text;
}

}  // namespace tunevault
