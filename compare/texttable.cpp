/*
 * Builds grids of copied texts from a compare's results and sorts them by a column. The cells
 * stand in one flat vector, row after row, so each row must fill exactly the header's width;
 * AddRow sees to that, and Cell and Sort find their texts by it. The table makers turn positions
 * into texts through the sides, which must be the ones those positions were made for. Sorting goes
 * by the shown texts alone, with runs of digits read as numbers.
 */
#include "compare/texttable.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace tunevault {

// The empty spare row and anything outside the grid give an empty text. The view points into the
// table's own cells, so it must not be kept across AddRow or Sort.
std::string_view TextTable::Cell(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0) return {};
  if (row == 0) return header_[static_cast<size_t>(col)];
  if (static_cast<size_t>(row) > Rows()) return {};
  return cells_[(static_cast<size_t>(row) - 1) * header_.size() + static_cast<size_t>(col)];
}

void TextTable::AddRow(std::initializer_list<std::string_view> cells) {
  size_t added = 0;
  for (const std::string_view cell : cells) {
    // Texts beyond the header's width are dropped; `added` then stands one above the width, so the
    // filling loop below adds nothing.
    if (added++ == header_.size()) break;
    cells_.emplace_back(cell);
  }
  // A short row is filled with empty texts, else every later row would shift.
  for (; added < header_.size(); ++added) cells_.emplace_back();
}

TextTable LoosePairsTable(const SideLists& own, const SideLists& friends, const PositionPairs& pairs) {
  TextTable table({"Artist/Group", "Songname", "Friend's artist", "Friend's song"});
  for (const auto& [i, j] : pairs) {
    const EntryView mine = own[i];
    const EntryView theirs = friends[j];
    table.AddRow({mine.artist, mine.song, theirs.artist, theirs.song});
  }
  return table;
}

TextTable DoublesTable(const SideLists& side, const Doubles& doubles) {
  TextTable table({"Artist/Group", "Songname", "Location"});
  for (const size_t position : doubles.positions) {
    const EntryView entry = side[position];
    table.AddRow({entry.artist, entry.song, side.ListNameAt(position)});
  }
  return table;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits from `at`, and where it begins past its
// leading zeros.
size_t DigitsEnd(std::string_view text, size_t at, size_t& significant) {
  while (at < text.size() && text[at] == '0') ++at;
  // For "007" this is the place of the 7. A run of zeros alone has no significant digits and so
  // ranks below any other number.
  significant = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// The runs of digits at a[i] and b[j] compared as numbers: the one with
// more digits past its leading zeros is the larger, else the digits
// decide; moves both past their runs.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
  // The digits are never turned into an integer, so a run of any length cannot overflow. "9"
  // against "10" is one digit against two, hence smaller; "07" and "7" come out equal.
  size_t ei = 0, ej = 0;
  const size_t di = DigitsEnd(a, i, ei), dj = DigitsEnd(b, j, ej);
  if (di - ei != dj - ej) return di - ei < dj - ej ? -1 : 1;
  i = di;
  j = dj;
  return a.substr(ei, di - ei).compare(b.substr(ej, dj - ej));
}

// Texts compared with their runs of digits as numbers and letters in any
// case alike.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int c = CompareNumbers(a, i, b, j); c != 0) return c;
      // Both runs held at least one digit, so both places have moved on and the loop ends.
      continue;
    }
    const char ca = lower(a[i]), cb = lower(b[j]);
    // Compared as unsigned bytes, so the bytes of UTF-8 letters outside ASCII come after all ASCII
    // ones.
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
    ++i;
    ++j;
  }
  // When one text runs out first it is the smaller: "Abba" comes before "Abba 2". Both used up
  // gives 0.
  return (i < a.size()) - (j < b.size());
}

// A bitrate of 0 shows as an empty cell, which sorts before any number.
std::string KbpsText(uint32_t kbps) { return kbps == 0 ? std::string() : std::to_string(kbps) + " kbit/s"; }

}  // namespace

// Sorts row numbers first, then moves whole rows, so a row's cells stay together. A column outside
// the table changes nothing.
void TextTable::Sort(int column, bool inverted) {
  if (column < 0 || column >= ColCount()) return;
  const size_t width = header_.size();
  std::vector<size_t> order(Rows());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const int c = NaturalCompare(cells_[x * width + static_cast<size_t>(column)],
                                 cells_[y * width + static_cast<size_t>(column)]);
    // Inverting the test, rather than reversing the sorted rows, keeps ties in the order they
    // stood.
    return inverted ? c > 0 : c < 0;
  });
  std::vector<std::string> sorted;
  sorted.reserve(cells_.size());
  // Each row number occurs once in `order`, so no text is moved from twice.
  for (const size_t row : order)
    for (size_t c = 0; c < width; ++c) sorted.push_back(std::move(cells_[row * width + c]));
  cells_.swap(sorted);
}

std::string LengthText(int64_t ms) {
  if (ms < 0) return {};
  // Rounded to the nearest second before the hour is tested: 214500 ms gives 215 s, "3:35", and
  // 3599500 ms gives 3600 s, "1:00:00" rather than "60:00".
  const int64_t seconds = (ms + 500) / 1000;
  const auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (seconds >= 3600) return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
  return std::to_string(seconds / 60) + ":" + two(seconds % 60);
}

TextTable BetterCopiesTable(const SideLists& own, const SideLists& friends, const BetterCopies& better) {
  TextTable table({"Artist/Group", "Songname", "Better", "Why", "Yours", "kbit/s", "Length", "Friend's", "kbit/s",
                   "Length"});
  // A copy without facts gets a default PropertiesView, so the row is still made.
  const auto facts = [](const SideLists& side, size_t position) {
    size_t index = 0;
    const EntryFacts* found = side.FactsAt(position, index);
    return found != nullptr ? found->PropertiesOf(index) : PropertiesView();
  };
  for (const BetterCopy& copy : better.copies) {
    const EntryView mine = own[copy.own];
    const PropertiesView a = facts(own, copy.own), b = facts(friends, copy.friends);
    // Where the codec is unknown, its column shows the problem's text, and the bitrate and length
    // stay empty.
    const bool aRead = a.codec != AudioCodec::kUnknown, bRead = b.codec != AudioCodec::kUnknown;
    table.AddRow({mine.artist, mine.song, copy.ownBetter ? "yours" : "friend's", BetterReasonName(copy.reason),
                  aRead ? AudioCodecName(a.codec) : std::string_view(a.problem), aRead ? KbpsText(a.bitrate) : "",
                  aRead ? LengthText(a.durationMs) : "", bRead ? AudioCodecName(b.codec) : std::string_view(b.problem),
                  bRead ? KbpsText(b.bitrate) : "", bRead ? LengthText(b.durationMs) : ""});
  }
  return table;
}

}  // namespace tunevault
