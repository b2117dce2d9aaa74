/*
 * Flattens a side into export records that carry their list's name, and picks the record format
 * from a file name's ending.
 */
#include "compare/siderecords.h"

#include <vector>

namespace tunevault {

// A list without entries leaves no record, so its name is not written.
std::string SideRecordsText(ExportFormat format, const SideLists& side) {
  std::vector<SongRecord> records;
  records.reserve(side.size());
  for (const NamedList& list : side.Lists()) {
    for (const EntryView entry : list.entries) {
      records.push_back(ListRecord(entry.artist, entry.song));
      records.back().list = list.name;
    }
  }
  return ExportText(format, records, false, false, true);
}

std::optional<ExportFormat> RecordsFormatOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory, as in "music.csv/songs".
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
  std::string extension(path.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only these three endings count here, whatever else ParseExportFormat takes.
  if (extension == "tsv" || extension == "csv" || extension == "json") return ParseExportFormat(extension);
  return std::nullopt;
}

}  // namespace tunevault
