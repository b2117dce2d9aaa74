/*
 * Shows a group's records as a web page or writes them as csv, json or tsv. SaveGroupFile makes
 * the records once and picks the form from the path: a page goes through GroupNote, GroupPage and
 * SavePage, anything else straight to WriteTableExport. `lacking` is an index into `people` and
 * must be below their number.
 */
#include "page/grouppage.h"

#include <algorithm>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "listfile/songexport.h"
#include "page/comparepage.h"

namespace tunevault {
namespace {

// Only the letters of `text` are folded, so `end` must be given in lower case: "songs.CSV" ends in
// ".csv".
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b) == a; });
}

}  // namespace

PageContent GroupPage(const std::vector<GroupPerson>& people, const GroupRecordTable& records,
                      std::optional<uint32_t> lacking, const std::string& summary) {
  PageContent page;
  std::vector<std::string> names;
  for (const GroupPerson& person : people) names.push_back(person.name);
  // The result must keep the order of `people`, since `lacking` indexes it.
  names = DistinctNames(names);
  if (lacking) {
    page.title = "What " + names[*lacking] + " lacks, and from whom";
  } else {
    page.title = "Group:";
    for (size_t p = 0; p < names.size(); ++p) page.title += (p == 0 ? " " : ", ") + names[p];
  }
  page.note = summary;
  PageSection section{"", TableExportText(ExportFormat::kTsv, records.columns, records.rows)};
  // Columns from this index on show as holdings: from the fifth for what one person lacks,
  // otherwise from the fourth.
  section.holdingsFrom = lacking ? 4 : 3;
  page.sections.push_back(std::move(section));
  return page;
}

std::string GroupNote(const std::vector<GroupPerson>& people, const SongGroup& group, const GroupRecordTable& records,
                      std::optional<uint32_t> lacking) {
  if (!lacking) return GroupSummary(group, people.size());
  std::vector<std::string> names;
  for (const GroupPerson& person : people) names.push_back(person.name);
  // Takes the name from DistinctNames as the title does, so that both call the person the same.
  return LackedSummary(records.songs.size(), DistinctNames(names)[*lacking]);
}

Status SaveGroupFile(const std::string& path, const std::vector<GroupPerson>& people, const SongGroup& group,
                     std::optional<uint32_t> lacking) {
  const GroupRecordTable records = GroupRecords(group, people, lacking);
  if (NamesAPage(path)) return SavePage(path, GroupPage(people, records, lacking, GroupNote(people, group, records, lacking)));
  // A name with neither ending, or with none at all, gives tsv.
  const ExportFormat format = EndsWithNoCase(path, ".csv")    ? ExportFormat::kCsv
                              : EndsWithNoCase(path, ".json") ? ExportFormat::kJson
                                                              : ExportFormat::kTsv;
  AtomicFile file(path);
  int error = file.Open();
  if (error == 0)
    error = WriteTableExport(format, records.columns, records.rows,
                             [&file](std::string_view bytes) { return file.Append(bytes); });
  if (error == 0) error = file.Commit();
  return error == 0 ? Status{} : Status{IoErrorText(error), error};
}

}  // namespace tunevault
