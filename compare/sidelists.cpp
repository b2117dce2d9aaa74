/*
 * Lays several lists end to end as one run of positions and cuts a compare's outcome back into the
 * same lists. The constructor adds up the lists' sizes into running ends, and lookups by position
 * search those ends. A compare works on Union(); Kept() then walks the lists in the same order to
 * hand each its share, so it needs that very union and the unchanged side it came from.
 */
#include "compare/sidelists.h"

#include <algorithm>
#include <utility>

#include "listfile/entrylistbuilder.h"

namespace tunevault {

SideLists::SideLists(std::vector<NamedList> lists) : lists_(std::move(lists)) {
  ends_.reserve(lists_.size());
  for (const NamedList& list : lists_) {
    size_ += list.entries.size();
    ends_.push_back(size_);
  }
}

// Finds the first end above `position`. Lists of 3, 0 and 2 entries give ends 3, 3, 5, so position
// 3 falls in list 2 and the empty list is passed over. A position at or past size() gives
// ListCount(), which is no list.
size_t SideLists::ListAt(size_t position) const {
  return static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), position) - ends_.begin());
}

// `position` must be below size(); nothing here checks it.
EntryView SideLists::operator[](size_t position) const {
  const size_t list = ListAt(position);
  const size_t first = list == 0 ? 0 : ends_[list - 1];
  return lists_[list].entries[position - first];
}

std::string_view SideLists::ListNameAt(size_t position) const { return lists_[ListAt(position)].name; }

const EntryFacts* SideLists::FactsAt(size_t position, size_t& index) const {
  const size_t list = ListAt(position);
  if (list >= lists_.size()) return nullptr;
  const EntryFacts* facts = lists_[list].facts.get();
  // Set even when the list turns out to have no facts, but left untouched for a position past the
  // side's end.
  index = position - (list == 0 ? 0 : ends_[list - 1]);
  return facts != nullptr && facts->hasProperties && index < facts->size() ? facts : nullptr;
}

int32_t SideLists::Width() const {
  int32_t width = 0;
  for (size_t i = 0; i < lists_.size(); ++i) width = i == 0 ? lists_[i].width : std::max(width, lists_[i].width);
  return width;
}

EntryList SideLists::Union() const {
  if (lists_.empty()) return {};
  if (lists_.size() == 1) return lists_.front().entries;
  EntryListBuilder builder;
  size_t bytes = 0;
  for (const NamedList& list : lists_) {
    for (const EntryView entry : list.entries) bytes += entry.artist.size() + entry.song.size();
    // Noted apart from the entries, since a cleared list still carries its longest artist though
    // it holds no entry to show it.
    builder.NoteArtistChars(list.entries.LongestArtist());
  }
  builder.Reserve(bytes, size_);
  for (const NamedList& list : lists_)
    for (const EntryView entry : list.entries) builder.Add(entry.artist, entry.song);
  return builder.Finish();
}

std::vector<bool> KeptFlags(const EntryList& whole, const EntryList& left) {
  // Both lists share one buffer and `left` keeps a part of `whole` in its
  // order, so each kept entry is the next entry of `whole` at its offset.
  std::vector<bool> kept(whole.size(), false);
  auto at = whole.begin();
  size_t position = 0;
  for (auto it = left.begin(); it != left.end(); ++it) {
    // Offsets, not texts, tell entries apart, so of two equal songs only the one really kept is
    // flagged. With `whole` at offsets 0, 10, 25 and `left` at 25, the flags come out false,
    // false, true.
    while (at != whole.end() && at.offset() != it.offset()) {
      ++at;
      ++position;
    }
    if (at == whole.end()) break;
    kept[position] = true;
    ++at;
    ++position;
  }
  return kept;
}

SideLists SideLists::Kept(const EntryList& whole, const EntryList& left) const {
  // With one list and no facts, `left` is already the answer and no flags are needed.
  if (lists_.size() == 1 && lists_.front().facts == nullptr) {
    std::vector<NamedList> lists = lists_;
    lists.front().entries = left;
    return SideLists(std::move(lists));
  }
  const std::vector<bool> kept = KeptFlags(whole, left);
  std::vector<NamedList> lists;
  lists.reserve(lists_.size());
  size_t first = 0;
  for (const NamedList& list : lists_) {
    const std::vector<bool> flags(kept.begin() + static_cast<std::ptrdiff_t>(first),
                                  kept.begin() + static_cast<std::ptrdiff_t>(first + list.entries.size()));
    NamedList part = list;
    // For several lists `left` points into the union's copied texts, so each list is cut from its
    // own entries instead.
    part.entries = lists_.size() == 1 ? left : list.entries.Kept(flags);
    // Cut by the same flags as the entries, so that index i still describes entry i.
    if (list.facts != nullptr) part.facts = std::make_shared<const EntryFacts>(list.facts->Kept(flags));
    lists.push_back(std::move(part));
    first += list.entries.size();
  }
  return SideLists(std::move(lists));
}

SideLists SideLists::Cleared() const {
  if (lists_.empty()) return {};
  // The list with the longest artist keeps its padding for a save.
  const NamedList* longest = &lists_.front();
  for (const NamedList& list : lists_)
    if (list.entries.LongestArtist() > longest->entries.LongestArtist()) longest = &list;
  std::vector<NamedList> one{*longest};
  one.front().entries = longest->entries.Cleared();
  // Taken over all the lists, as the one with the longest artist need not have the largest width
  // line.
  one.front().width = Width();
  one.front().path.clear();  // a cleared side holds no list of any file
  return SideLists(std::move(one));
}

}  // namespace tunevault
