// GroupRecords: a group of people's songs (compare/group.h) as records to
// export (listfile/songexport.h: WriteTableExport).
//
// The whole group: one record a song, in the group's order, with the
// fields artist, song (as a song list's entry gives them, ListRecord),
// holders (how many of the people hold it), then one field a person, named
// by the person's name made distinct (DistinctNames): where the person
// holds the song, the size in bytes of the person's first entry of it when
// the person's list tells sizes (compare/heldsizes.h: an export of a scan
// read back), else "yes"; empty where the person does not hold it.
//
// What one person lacks ("to get, and from whom"): only the songs that
// person does not hold, with artist, song, holders, from (the names of the
// people who hold it, joined by ", "), then one field for each other
// person as above.
//
// The records read the group and the people's lists in place: both must
// outlive them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/group.h"
#include "listfile/songexport.h"

namespace tunevault {

// What a person's field holds for a song the person holds, where the
// person's list tells no size.
inline constexpr std::string_view kHeld = "yes";

struct GroupRecordTable {
  std::vector<ExportColumn> columns;
  TableSource rows;
  std::vector<size_t> songs;  // the group's songs the records show, in order
};

GroupRecordTable GroupRecords(const SongGroup& group, const std::vector<GroupPerson>& people,
                              std::optional<uint32_t> lacking = std::nullopt);

}  // namespace tunevault
