/*
 * Turns a holding's position in its person's side into an index within one list, using each list's
 * starting offset recorded at construction. Lists of 3 and 2 entries start at 0 and 3, so position
 * 4 in the second is index 1.
 */
#include "compare/heldsizes.h"

namespace tunevault {

HeldSizes::HeldSizes(const std::vector<GroupPerson>& people) {
  lists_.reserve(people.size());
  for (const GroupPerson& person : people) {
    std::vector<ListSizes>& lists = lists_.emplace_back();
    size_t first = 0;
    for (const NamedList& list : person.lists.Lists()) {
      const EntryFacts* facts = list.facts != nullptr && list.facts->hasBytes ? list.facts.get() : nullptr;
      lists.push_back({facts, first});
      first += list.entries.size();
    }
  }
}

int64_t HeldSizes::Of(const SongGroup::Holding& holding) const {
  if (holding.person >= lists_.size() || holding.list >= lists_[holding.person].size()) return -1;
  const ListSizes& list = lists_[holding.person][holding.list];
  if (list.facts == nullptr || holding.position < list.first) return -1;
  const size_t index = holding.position - list.first;
  // Guards against a size array shorter than the list.
  return index < list.facts->bytes.size() ? list.facts->bytes[index] : -1;
}

}  // namespace tunevault
