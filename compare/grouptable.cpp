/*
 * Builds all the grid's data once in SetPeople, so that Cell can answer with views into stored
 * text instead of making strings. Sizes and their texts run parallel to the group's holdings, and
 * a holding's index finds both. SortBy only rearranges order_, which maps a row to a song; the
 * group itself stays put. Views that Cell returned from the stored texts do not outlive the next
 * SetPeople.
 */
#include "compare/grouptable.h"

#include <algorithm>
#include <numeric>

#include "compare/heldsizes.h"
#include "listfile/songexport.h"
#include "text/megabytetext.h"
#include "text/sortcompare.h"

namespace tunevault {

void GroupTable::SetPeople(std::vector<GroupPerson> people, Matching matching) {
  // The lists move into the member before grouping, because the group keeps views into them.
  people_ = std::move(people);
  matching_ = matching;
  group_ = GroupSongs(people_, matching);
  std::vector<std::string> names;
  for (const GroupPerson& person : people_) names.push_back(person.name);
  names_ = DistinctNames(names);
  counts_.clear();
  // Runs up to the number of people inclusive, since a song can be held by all of them.
  for (size_t n = 0; n <= people_.size(); ++n) counts_.push_back(std::to_string(n));
  sizeTexts_.clear();
  sizeEnds_.clear();
  sizes_.clear();
  const HeldSizes sizes(people_);
  for (const SongGroup::Holding& holding : group_.holdings) sizes_.push_back(sizes.Of(holding));
  if (std::any_of(sizes_.begin(), sizes_.end(), [](int64_t bytes) { return bytes >= 0; })) {
    for (const int64_t bytes : sizes_) {
      if (bytes >= 0) sizeTexts_ += MegabyteText(bytes);
      // A holding without a size repeats the previous end: after a first text of 7 bytes, ends of
      // 7 and 7 give the second holding an empty range, which Cell shows as the check mark.
      sizeEnds_.push_back(static_cast<uint32_t>(sizeTexts_.size()));
    }
  } else {
    // With sizes_ and sizeEnds_ both empty, HeldRank and Cell treat each holding as one of unknown
    // size.
    sizes_.clear();
  }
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
    default: break;
  }
  const std::optional<size_t> holding = HoldingOf(song, static_cast<uint32_t>(col - kFirstPerson));
  if (!holding) return {};
  if (sizeEnds_.empty()) return kHeld;
  const uint32_t begin = *holding == 0 ? 0 : sizeEnds_[*holding - 1];
  if (begin == sizeEnds_[*holding]) return kHeld;
  return std::string_view(sizeTexts_).substr(begin, sizeEnds_[*holding] - begin);
}

std::optional<size_t> GroupTable::HoldingOf(uint32_t song, uint32_t person) const {
  for (size_t h = group_.HoldingsBegin(song); h < group_.holdingEnds[song]; ++h)
    if (group_.holdings[h].person == person) return h;
  return std::nullopt;
}

int64_t GroupTable::HeldRank(uint32_t song, uint32_t person) const {
  const std::optional<size_t> holding = HoldingOf(song, person);
  if (!holding) return -2;
  return sizes_.empty() ? -1 : sizes_[*holding];
}

void GroupTable::SortBy(int column) {
  if (column < 0 || column >= ColCount()) return;
  inverted_ = column == sortColumn_ ? !inverted_ : false;
  sortColumn_ = column;
  // Starts again from the group's order, so that ties do not keep traces of an earlier sort.
  std::iota(order_.begin(), order_.end(), 0u);
  const auto text = [this, column](uint32_t song) {
    const SongRecord record = ListRecord(group_.songs[song].artist, group_.songs[song].song);
    return column == 0 ? record.artist : record.song;
  };
  // Negative when song a goes before song b in the column's own order.
  const auto compare = [&](uint32_t a, uint32_t b) -> int {
    if (column < 2) return CompareTextNoCase(text(a), text(b));
    // Subtracts a from b to put more holders first: 5 against 3 gives -2.
    if (column == 2) return static_cast<int>(group_.Holders(b)) - static_cast<int>(group_.Holders(a));
    const auto person = static_cast<uint32_t>(column - kFirstPerson);
    const int64_t rankA = HeldRank(a, person), rankB = HeldRank(b, person);
    return rankA > rankB ? -1 : rankA < rankB ? 1 : 0;
  };
  const bool inverted = inverted_;
  std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    const int c = compare(a, b);
    // Turns the comparison round rather than the finished rows, so equal songs stay in the group's
    // order both ways.
    return inverted ? c > 0 : c < 0;
  });
}

}  // namespace tunevault
