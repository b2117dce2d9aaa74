#include "compare/grouptable.h"

#include <algorithm>
#include <numeric>

#include "listfile/songexport.h"
#include "text/sortcompare.h"

namespace tunevault {

void GroupTable::SetPeople(std::vector<GroupPerson> people, Matching matching) {
  people_ = std::move(people);
  matching_ = matching;
  group_ = GroupSongs(people_, matching);
  std::vector<std::string> names;
  for (const GroupPerson& person : people_) names.push_back(person.name);
  names_ = DistinctNames(names);
  counts_.clear();
  for (size_t n = 0; n <= people_.size(); ++n) counts_.push_back(std::to_string(n));
  order_.resize(group_.size());
  std::iota(order_.begin(), order_.end(), 0u);
  sortColumn_ = -1;
  inverted_ = false;
}

std::string_view GroupTable::Cell(int col, int row) const {
  static constexpr std::string_view kTitles[] = {"Artist/Group", "Songname", "Holders"};
  if (col < 0 || col >= ColCount() || row < 0) return {};
  if (row == 0) return col < kFirstPerson ? kTitles[col] : std::string_view(names_[static_cast<size_t>(col - kFirstPerson)]);
  if (static_cast<size_t>(row) > group_.size()) return {};
  const uint32_t song = order_[static_cast<size_t>(row - 1)];
  const EntryView entry = group_.songs[song];
  switch (col) {
    case 0: return ListRecord(entry.artist, entry.song).artist;
    case 1: return ListRecord(entry.artist, entry.song).song;
    case 2: return counts_[group_.Holders(song)];
    default: return group_.HeldBy(song, static_cast<uint32_t>(col - kFirstPerson)) ? kHeld : std::string_view();
  }
}

void GroupTable::SortBy(int column) {
  if (column < 0 || column >= ColCount()) return;
  inverted_ = column == sortColumn_ ? !inverted_ : false;
  sortColumn_ = column;
  std::iota(order_.begin(), order_.end(), 0u);
  const auto text = [this, column](uint32_t song) {
    const SongRecord record = ListRecord(group_.songs[song].artist, group_.songs[song].song);
    return column == 0 ? record.artist : record.song;
  };
  // Negative when song a goes before song b in the column's own order.
  const auto compare = [&](uint32_t a, uint32_t b) -> int {
    if (column < 2) return CompareTextNoCase(text(a), text(b));
    if (column == 2) return static_cast<int>(group_.Holders(b)) - static_cast<int>(group_.Holders(a));
    const auto person = static_cast<uint32_t>(column - kFirstPerson);
    return static_cast<int>(group_.HeldBy(b, person)) - static_cast<int>(group_.HeldBy(a, person));
  };
  const bool inverted = inverted_;
  std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    const int c = compare(a, b);
    return inverted ? c > 0 : c < 0;
  });
}

}  // namespace tunevault
