/*
 * Answers a table's cell look-ups from the lists, with the header in row 0 and empty text outside
 * the table.
 */
#include "compare/comparetable.h"

#include <utility>

namespace tunevault {

std::string_view CompareTable::CellText(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0) return {};
  if (row == 0) return col < 2 ? std::string_view(header_[col]) : kLocationHeader;
  // Row 1 shows position 0, so a row equal to size() is still the last entry.
  if (static_cast<size_t>(row) > lists_.size()) return {};
  const size_t position = static_cast<size_t>(row) - 1;
  if (col == 2) return lists_.ListNameAt(position);
  const EntryView entry = lists_[position];
  return col == 0 ? entry.artist : entry.song;
}

void CompareTable::SetHeader(std::string artist, std::string song) {
  header_[0] = std::move(artist);
  header_[1] = std::move(song);
}

}  // namespace tunevault
