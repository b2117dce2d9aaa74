/*
 * Words a file's audio properties for the list's optional columns, packs them into one table cell
 * and back, and sorts rows by them. The sort and ListCells both start from the packed cell in
 * kPropertiesColumn, which UnpackProperties turns into AudioProperties; an unknown codec there
 * means the file was not read. The sort makes one key per row, orders row numbers by the keys, and
 * moves the cells last. ListCells::Cell is const but writes its ring of held texts, so two threads
 * must not call it on one object at once.
 */
#include "table/listcolumns.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "text/sortcompare.h"

namespace tunevault {

namespace {

// Indexed by the value of ListColumn, so the order here must be that of the enum.
constexpr std::string_view kTitles[] = {"Format", "Bitrate", "Length", "Album", "Track", "Problem", "Path"};

std::string_view ShownCodec(AudioCodec codec) {
  switch (codec) {
    case AudioCodec::kMp3: return "MP3";
    case AudioCodec::kAac: return "AAC";
    case AudioCodec::kAlac: return "ALAC";
    case AudioCodec::kFlac: return "FLAC";
    case AudioCodec::kVorbis: return "Vorbis";
    case AudioCodec::kOpus: return "Opus";
    case AudioCodec::kWma: return "WMA";
    case AudioCodec::kWmaLossless: return "WMA Lossless";
    case AudioCodec::kPcm: return "PCM";
    case AudioCodec::kWavPack: return "WavPack";
    case AudioCodec::kApe: return "Monkey's Audio";
    case AudioCodec::kMusepack: return "Musepack";
    case AudioCodec::kUnknown: break;
  }
  return {};
}

// "44.1", "48", "96", "88.2": a sample rate in kHz.
std::string Kilohertz(uint32_t rate) {
  char text[32];
  // 48000 divides evenly and gives "48"; 44100 leaves 100 and takes the form with one decimal,
  // "44.1".
  if (rate % 1000 == 0)
    std::snprintf(text, sizeof text, "%u", rate / 1000);
  else
    std::snprintf(text, sizeof text, "%.1f", rate / 1000.0);
  return text;
}

std::string Length(int64_t ms) {
  if (ms < 0) return {};
  // Rounded to the nearest second before the form is chosen: 214600 ms gives 215 s, "3:35", and
  // 3599500 ms gives 3600 s, "1:00:00" rather than "60:00".
  const int64_t seconds = (ms + 500) / 1000;
  char text[40];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

// Appends the lowest byte first, whatever the machine's byte order: 320 in 4 bytes is 40 01 00 00
// in hex. Bits above the given width are dropped.
void PutNumber(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Reads what PutNumber wrote and drops it from the front of `in`. When too few bytes are left,
// `in` stays as it is and `ok` turns false; it is not set back to true here, so a caller can read
// several numbers and check once.
uint64_t TakeNumber(std::string_view& in, int bytes, bool& ok) {
  if (in.size() < static_cast<size_t>(bytes)) {
    ok = false;
    return 0;
  }
  uint64_t value = 0;
  // From the last byte down to the first, since the lowest was stored first. The cast keeps a byte
  // of 0x80 or more from being sign-extended over the bits already read.
  for (int i = bytes; i-- > 0;) value = value << 8 | static_cast<unsigned char>(in[static_cast<size_t>(i)]);
  in.remove_prefix(static_cast<size_t>(bytes));
  return value;
}

}  // namespace

std::string_view ListColumnTitle(ListColumn column) { return kTitles[static_cast<int>(column)]; }

std::optional<ListColumn> ListColumnOfKey(int key) {
  // Keys 10 to 16 name a column, 12 being kLength; other keys give nothing.
  if (key < kFirstListColumnKey || key >= kFirstListColumnKey + kListColumnCount) return std::nullopt;
  return static_cast<ListColumn>(key - kFirstListColumnKey);
}

std::string ListColumnText(ListColumn column, std::string_view path, const AudioProperties& p) {
  // Format, bitrate and length need a known codec. Album, track, problem and path do not, so a
  // file that could not be read still shows its problem.
  const bool read = p.codec != AudioCodec::kUnknown;
  switch (column) {
    case ListColumn::kFormat: {
      if (!read) return {};
      std::string text(ShownCodec(p.codec));
      if (p.sampleRate == 0) return text;
      text.push_back(' ');
      // A depth of 0 is left out along with its slash: "MP3 44.1 kHz" beside "FLAC 16/44.1 kHz".
      if (p.bits != 0) text.append(std::to_string(p.bits)).push_back('/');
      return text.append(Kilohertz(p.sampleRate)).append(" kHz");
    }
    case ListColumn::kBitrate: return read && p.bitrate != 0 ? std::to_string(p.bitrate) + " kbit/s" : std::string();
    case ListColumn::kLength: return read ? Length(p.durationMs) : std::string();
    case ListColumn::kAlbum: return p.album;
    case ListColumn::kTrack: return p.track != 0 ? std::to_string(p.track) : std::string();
    case ListColumn::kProblem: return p.problem;
    case ListColumn::kPath: return std::string(path);
  }
  return {};
}

std::string PackProperties(const AudioProperties& p) {
  // A mark, then the numbers, then the album's length and the two texts.
  std::string out(1, 'P');
  // The codec takes the low seven bits and the lossless flag the top one. UnpackProperties reads
  // the fields in this same order and with these widths, so the two must change together.
  PutNumber(out, static_cast<uint64_t>(p.codec) | (p.lossless ? 0x80 : 0), 1);
  PutNumber(out, p.bits, 1);
  PutNumber(out, p.bitrate, 4);
  PutNumber(out, p.sampleRate, 4);
  // One is added so that the unknown length, -1, is stored as 0; a plain -1 cut to six bytes would
  // come back as a huge positive length.
  PutNumber(out, static_cast<uint64_t>(p.durationMs + 1), 6);
  PutNumber(out, p.track, 4);
  PutNumber(out, p.album.size(), 4);
  // Only the album needs a stored length: the problem is whatever follows it.
  out.append(p.album).append(p.problem);
  return out;
}

AudioProperties UnpackProperties(std::string_view cell) {
  AudioProperties p;
  if (cell.empty() || cell.front() != 'P') return p;
  cell.remove_prefix(1);
  bool ok = true;
  const uint64_t codec = TakeNumber(cell, 1, ok);
  p.bits = static_cast<uint8_t>(TakeNumber(cell, 1, ok));
  p.bitrate = static_cast<uint32_t>(TakeNumber(cell, 4, ok));
  p.sampleRate = static_cast<uint32_t>(TakeNumber(cell, 4, ok));
  p.durationMs = static_cast<int64_t>(TakeNumber(cell, 6, ok)) - 1;
  p.track = static_cast<uint32_t>(TakeNumber(cell, 4, ok));
  const uint64_t album = TakeNumber(cell, 4, ok);
  // One check covers all the reads above. `cell` now holds just the two texts, so an album longer
  // than it is refused before substr could throw. A codec with a value above kMusepack is refused
  // too, so this bound must follow the enum. The fields filled so far are dropped with `p`.
  if (!ok || album > cell.size() || (codec & 0x7F) > static_cast<uint64_t>(AudioCodec::kMusepack)) return {};
  p.codec = static_cast<AudioCodec>(codec & 0x7F);
  p.lossless = (codec & 0x80) != 0;
  p.album = cell.substr(0, album);
  p.problem = cell.substr(album);
  return p;
}

namespace {

// Whether `column` sorts by a number (ListColumnNumber) rather than by text.
bool IsNumericColumn(ListColumn column) {
  return column == ListColumn::kBitrate || column == ListColumn::kLength || column == ListColumn::kTrack;
}

// The sort key of a numeric column: bit rate and length are -1 for a file
// whose properties were not read, so that it sorts before every read one.
int64_t ListColumnNumber(ListColumn column, const AudioProperties& p) {
  const bool read = p.codec != AudioCodec::kUnknown;
  if (column == ListColumn::kBitrate) return read ? static_cast<int64_t>(p.bitrate) : -1;
  // A read file of unknown length also has -1 here and ties with the unread ones.
  if (column == ListColumn::kLength) return read ? p.durationMs : -1;
  return p.track;
}

// Rows 1..count in the stable order of `keys[row - 1]`, ascending or
// inverted; `compare` is a three-way comparison (negative, 0, positive).
template <typename Key, typename Compare>
std::vector<int> StableRowOrder(const std::vector<Key>& keys, int count, bool inverted, Compare compare) {
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int c = compare(keys[static_cast<size_t>(a - 1)], keys[static_cast<size_t>(b - 1)]);
    // Inverting flips the comparison instead of reversing the result, which keeps equal keys in
    // their old order: keys 5, 7, 5 inverted give rows 2, 1, 3, where a reversal would give 2, 3,
    // 1.
    return inverted ? c > 0 : c < 0;
  });
  return order;
}

// Puts the entry row order[k] at row k + 1, moving each row's cells through
// a copy; no text is copied.
void ArrangeRows(SongTable& table, const std::vector<int>& order) {
  const int cols = table.ColCount();
  const size_t width = static_cast<size_t>(cols);
  // Every row is moved out before one is written back, because a target row may still be the
  // source of a later one. `order` must name each row once, or a row already emptied would be
  // moved again.
  std::vector<std::string> moved(order.size() * width);
  for (size_t k = 0; k < order.size(); ++k) {
    std::string* from = table.RowCells(order[k]);
    std::move(from, from + cols, moved.begin() + static_cast<ptrdiff_t>(k * width));
  }
  for (size_t k = 0; k < order.size(); ++k) {
    const auto begin = moved.begin() + static_cast<ptrdiff_t>(k * width);
    std::move(begin, begin + cols, table.RowCells(static_cast<int>(k) + 1));
  }
}

}  // namespace

void SortByListColumn(SongTable& table, int count, ListColumn column, bool inverted) {
  // A narrower table has no path or properties cells to sort by and is left as it is.
  if (count < 2 || table.ColCount() < kFilesColumns) return;
  std::vector<int> order;
  if (IsNumericColumn(column)) {
    // Keys are made once per row ahead of the sort, so that its comparisons unpack nothing.
    std::vector<int64_t> numbers;
    for (int row = 1; row <= count; ++row)
      numbers.push_back(ListColumnNumber(column, UnpackProperties(table.CellText(kPropertiesColumn, row))));
    // Compares without subtracting, as a 64-bit difference might not fit the int returned.
    order = StableRowOrder(numbers, count, inverted, [](int64_t x, int64_t y) { return (x > y) - (x < y); });
  } else {
    std::vector<std::string> texts;
    for (int row = 1; row <= count; ++row)
      texts.push_back(ListColumnText(column, table.CellText(kPathColumn, row),
                                     UnpackProperties(table.CellText(kPropertiesColumn, row))));
    order = StableRowOrder(texts, count, inverted,
                           [](const std::string& x, const std::string& y) { return CompareTextNoCase(x, y); });
  }
  ArrangeRows(table, order);
}

std::string_view ListCells::Cell(int col, int row) const {
  // The table must be bound before this call. Its own first columns are passed through and take no
  // slot in the ring.
  if (col < 3) return table_->Cell(col, row);
  const size_t shown = static_cast<size_t>(col - 3);
  if (shown >= shown_.size()) return {};
  if (row == 0) return ListColumnTitle(shown_[shown]);
  if (table_->ColCount() < kFilesColumns) return {};
  // The 65th optional text made reuses the string of the first, which ends that earlier view.
  std::string& text = texts_[next_++ % kHeldTexts];
  text = ListColumnText(shown_[shown], table_->Cell(kPathColumn, row),
                        UnpackProperties(table_->Cell(kPropertiesColumn, row)));
  return text;
}

}  // namespace tunevault
