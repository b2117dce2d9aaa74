// GroupTable: the columns a group's grid shows (compare/group.h): artist,
// song, how many hold it, then one column a person, named by the person
// (made distinct as the records' fields are). Where the person holds the
// song, the column shows the size of the person's first entry of it as
// every grid shows sizes ("3.52 Mb", text/megabytetext.h) when the person's
// list tells it (compare/heldsizes.h), else a check mark; it is empty where
// the person does not hold the song.
//
// Row 0 is the header, rows 1 to N the songs, row N + 1 the empty spare
// row, as in every song grid. The texts are the records' own
// (GroupRecords): the artist without the space the list kept before
// " - ". The rows stand in the group's order until SortBy orders them by a
// column: artist and song as the main table's sort compares them (letter
// case aside), holders most first, a person's column those held first, the
// largest sizes first, then the check marks;
// equal rows keep the group's order. Sorting by the same column again turns
// the order round.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/group.h"
#include "table/celltexts.h"

namespace tunevault {

class GroupTable : public CellTexts {
 public:
  static constexpr std::string_view kHeld = "\u2713";
  static constexpr int kFirstPerson = 3;  // the column of the first person

  // Groups the people's lists; the rows then stand in the group's order.
  void SetPeople(std::vector<GroupPerson> people, Matching matching);

  int ColCount() const override { return kFirstPerson + static_cast<int>(people_.size()); }
  int RowCount() const override { return static_cast<int>(group_.size()) + 2; }
  std::string_view Cell(int col, int row) const override;

  void SortBy(int column);
  int SortColumn() const { return sortColumn_; }  // -1: the group's order
  bool Inverted() const { return inverted_; }

  const std::vector<GroupPerson>& People() const { return people_; }
  const SongGroup& Group() const { return group_; }
  const std::vector<std::string>& Names() const { return names_; }
  Matching Matched() const { return matching_; }

 private:
  std::vector<GroupPerson> people_;
  SongGroup group_;
  Matching matching_ = Matching::kExact;
  std::vector<std::string> names_;
  // The person's holding of a song, if the person holds it.
  std::optional<size_t> HoldingOf(uint32_t song, uint32_t person) const;
  // A person's column's order: the size held, -1 for a check mark, -2 where
  // the person does not hold the song.
  int64_t HeldRank(uint32_t song, uint32_t person) const;

  std::vector<std::string> counts_;  // "0", "1", ... for the holders column
  // The size text of each of the group's holdings, end to end, and where
  // each ends (an empty one: no size known); none when no list tells sizes.
  std::string sizeTexts_;
  std::vector<uint32_t> sizeEnds_;
  std::vector<int64_t> sizes_;  // each holding's size, -1 where not known
  std::vector<uint32_t> order_;      // the song of each row
  int sortColumn_ = -1;
  bool inverted_ = false;
};

}  // namespace tunevault
