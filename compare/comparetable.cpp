#include "compare/comparetable.h"

#include <utility>

namespace tunevault {

std::string_view CompareTable::CellText(int col, int row) const {
  if (col < 0 || col > 1 || row < 0) return {};
  if (row == 0) return header_[col];
  if (static_cast<size_t>(row) > entries_.size()) return {};
  const EntryView entry = entries_[static_cast<size_t>(row) - 1];
  return col == 0 ? entry.artist : entry.song;
}

void CompareTable::SetHeader(std::string artist, std::string song) {
  header_[0] = std::move(artist);
  header_[1] = std::move(song);
}

}  // namespace tunevault
