#include "compare/texttable.h"

namespace tunevault {

std::string_view TextTable::Cell(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0) return {};
  if (row == 0) return header_[static_cast<size_t>(col)];
  if (static_cast<size_t>(row) > Rows()) return {};
  return cells_[(static_cast<size_t>(row) - 1) * header_.size() + static_cast<size_t>(col)];
}

void TextTable::AddRow(std::initializer_list<std::string_view> cells) {
  size_t added = 0;
  for (const std::string_view cell : cells) {
    if (added++ == header_.size()) break;
    cells_.emplace_back(cell);
  }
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

}  // namespace tunevault
