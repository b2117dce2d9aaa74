#include "compare/grouprecords.h"

#include <memory>

namespace tunevault {

GroupRecordTable GroupRecords(const SongGroup& group, const std::vector<GroupPerson>& people,
                              std::optional<uint32_t> lacking) {
  std::vector<std::string> names;
  names.reserve(people.size());
  for (const GroupPerson& person : people) names.push_back(person.name);
  auto distinct = std::make_shared<const std::vector<std::string>>(DistinctNames(names));

  GroupRecordTable table;
  table.columns = {{"artist"}, {"song"}, {"holders", FieldKind::kNumber}};
  if (lacking) table.columns.push_back({"from"});
  std::vector<uint32_t> shown;  // the people with a field, in order
  for (uint32_t p = 0; p < people.size(); ++p) {
    if (lacking && p == *lacking) continue;
    shown.push_back(p);
    table.columns.push_back({(*distinct)[p], FieldKind::kHolding});
  }
  if (lacking) {
    table.songs = SongsLackedBy(group, *lacking);
  } else {
    table.songs.resize(group.size());
    for (size_t s = 0; s < group.size(); ++s) table.songs[s] = s;
  }
  auto songs = std::make_shared<const std::vector<size_t>>(table.songs);
  table.rows.count = songs->size();
  table.rows.forRange = [&group, distinct, songs, shown, withFrom = lacking.has_value()](size_t begin, size_t end,
                                                                                        const CellsFn& fn) {
    std::vector<std::string_view> cells;
    std::string holders, from;
    std::vector<bool> holds(distinct->size());
    for (size_t r = begin; r < end; ++r) {
      const size_t song = (*songs)[r];
      const EntryView entry = group.songs[song];
      const SongRecord record = ListRecord(entry.artist, entry.song);
      holders = std::to_string(group.Holders(song));
      std::fill(holds.begin(), holds.end(), false);
      from.clear();
      for (size_t h = group.HoldingsBegin(song); h < group.holdingEnds[song]; ++h) {
        const uint32_t person = group.holdings[h].person;
        holds[person] = true;
        if (!from.empty()) from += ", ";
        from += (*distinct)[person];
      }
      cells.assign({record.artist, record.song, holders});
      if (withFrom) cells.push_back(from);
      for (const uint32_t person : shown) cells.push_back(holds[person] ? kHeld : std::string_view());
      fn(cells);
    }
  };
  return table;
}

}  // namespace tunevault
