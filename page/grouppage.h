// GroupPage: a group of people's songs (compare/group.h) as a web page,
// and as the file the window's Save writes: the records tunevault-cli group
// writes, in the form the file's name asks for (.csv, .json, .html or
// .htm, else tsv).
//
// The page's title names the people ("Group: Ann, Bob"), or, for what one
// person lacks, that person ("What Ann lacks, and from whom"); its note is
// the group's summary; its one table holds the records, the people's
// fields shown as holdings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/group.h"
#include "compare/grouprecords.h"
#include "listfile/songlist.h"
#include "page/htmlpage.h"

namespace tunevault {

// `lacking`: the records are what that person lacks.
PageContent GroupPage(const std::vector<GroupPerson>& people, const GroupRecordTable& records,
                      std::optional<uint32_t> lacking, const std::string& summary);

// The group's summary as tunevault-cli says it.
std::string GroupNote(const std::vector<GroupPerson>& people, const SongGroup& group, const GroupRecordTable& records,
                      std::optional<uint32_t> lacking);

// Writes the group's records to `path` in the form its name asks for,
// replacing the file only once it is written whole.
Status SaveGroupFile(const std::string& path, const std::vector<GroupPerson>& people, const SongGroup& group,
                     std::optional<uint32_t> lacking = std::nullopt);

}  // namespace tunevault
