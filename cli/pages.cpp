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

}  // namespace tunevault::cli
