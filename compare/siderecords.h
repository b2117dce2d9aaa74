// SideRecords: a side of a compare (compare/sidelists.h) as records in an
// export format (listfile/songexport.h), each entry with the name of its
// list as `list`, so that a side of several lists written so reads back
// (listfile/exportreader.h) as those lists again, each entry with its own
// location.
//
// RecordsFormatOf tells from a file's name whether it is to hold records:
// a name ending in ".tsv", ".csv" or ".json", in any letter case, gives
// that format; any other name none (the song list form).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compare/sidelists.h"
#include "listfile/songexport.h"

namespace tunevault {

std::string SideRecordsText(ExportFormat format, const SideLists& side);

std::optional<ExportFormat> RecordsFormatOf(std::string_view path);

}  // namespace tunevault
