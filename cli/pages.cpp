#include "cli/pages.h"

#include "cli/output.h"
#include "compare/comparesummary.h"

namespace tunevault::cli {

Status WritePage(const std::optional<std::string>& output, const PageContent& page) {
  return WriteMadeText(
      output, [&page](const TextWrite& write) { return WriteHtmlPage(page, write); }, false);
}

PageContent ComparePage(const CompareOptions& options, const SideLists& own, const SideLists& friends,
                        const SideCompareResult& result) {
  PageContent page;
  const std::string ownName = own.ListCount() > 0 ? own.Lists().front().name : "your list";
  const std::string friendName = friends.ListCount() > 0 ? friends.Lists().front().name : "your friend's list";
  page.title = "Compare: " + ownName + " and " + friendName;
  page.note = CompareSummary(result.counts);
  page.sections.push_back({"Your songs your friend lacks", CompareSideText(options, result.ownLeft, own.Width())});
  page.sections.push_back(
      {"Your friend's songs you lack", CompareSideText(options, result.friendLeft, friends.Width())});
  return page;
}

PageContent GroupPage(const GroupOptions& options, const std::vector<GroupPerson>& people, const SongGroup&,
                      const GroupRecordTable& records, const std::string& summary) {
  PageContent page;
  std::vector<std::string> names;
  for (const GroupPerson& person : people) names.push_back(person.name);
  names = DistinctNames(names);
  if (options.lacking) {
    page.title = "What " + names.front() + " lacks, and from whom";
  } else {
    page.title = "Group:";
    for (size_t p = 0; p < names.size(); ++p) page.title += (p == 0 ? " " : ", ") + names[p];
  }
  page.note = summary;
  PageSection section{"", TableExportText(ExportFormat::kTsv, records.columns, records.rows)};
  section.holdingsFrom = options.lacking ? 4 : 3;
  page.sections.push_back(std::move(section));
  return page;
}

}  // namespace tunevault::cli
