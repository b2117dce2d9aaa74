#include "compare/grouprecords.h"

#include <memory>

#include "compare/heldsizes.h"

namespace tunevault {
namespace {

// What the records of a group need from row to row: the people's names,
// the songs shown, the people with a field and what their sizes are.
struct RecordRows {
  const SongGroup& group;
  std::vector<std::string> names;  // made distinct
  std::vector<size_t> songs;
  std::vector<uint32_t> shown;  // the people with a field, in order
  HeldSizes sizes;
  bool withFrom;

  // Calls fn with the cells of each record from `begin` to `end`.
  void ForRange(size_t begin, size_t end, const CellsFn& fn) const {
    std::vector<std::string_view> cells;
    std::string holders, from;
    // Each person's field text for the song, empty where the person does not hold it.
    std::vector<std::string> held(names.size());
    for (size_t r = begin; r < end; ++r) {
      const size_t song = songs[r];
      const EntryView entry = group.songs[song];
      const SongRecord record = ListRecord(entry.artist, entry.song);
      holders = std::to_string(group.Holders(song));
      for (std::string& field : held) field.clear();
      from.clear();
      for (size_t h = group.HoldingsBegin(song); h < group.holdingEnds[song]; ++h) {
        const SongGroup::Holding& holding = group.holdings[h];
        const int64_t bytes = sizes.Of(holding);
        held[holding.person] = bytes >= 0 ? std::to_string(bytes) : std::string(kHeld);
        if (!from.empty()) from += ", ";
        from += names[holding.person];
      }
      cells.assign({record.artist, record.song, holders});
      if (withFrom) cells.push_back(from);
      for (const uint32_t person : shown) cells.push_back(held[person]);
      fn(cells);
    }
  }
};

}  // namespace

GroupRecordTable GroupRecords(const SongGroup& group, const std::vector<GroupPerson>& people,
                              std::optional<uint32_t> lacking) {
  std::vector<std::string> names;
  names.reserve(people.size());
  for (const GroupPerson& person : people) names.push_back(person.name);
  auto rows = std::make_shared<RecordRows>(RecordRows{group, DistinctNames(names), {}, {}, HeldSizes(people), lacking.has_value()});

  GroupRecordTable table;
  table.columns = {{"artist"}, {"song"}, {"holders", FieldKind::kNumber}};
  if (lacking) table.columns.push_back({"from"});
  for (uint32_t p = 0; p < people.size(); ++p) {
    if (lacking && p == *lacking) continue;
    rows->shown.push_back(p);
    table.columns.push_back({rows->names[p], FieldKind::kHolding});
  }
  if (lacking) {
    table.songs = SongsLackedBy(group, *lacking);
  } else {
    table.songs.resize(group.size());
    for (size_t s = 0; s < group.size(); ++s) table.songs[s] = s;
  }
  rows->songs = table.songs;
  table.rows.count = table.songs.size();
  table.rows.forRange = [rows = std::shared_ptr<const RecordRows>(std::move(rows))](size_t begin, size_t end,
                                                                                  const CellsFn& fn) {
    rows->ForRange(begin, end, fn);
  };
  return table;
}

}  // namespace tunevault
