/*
 * Hands a page to WriteMadeText as a maker that passes the HTML on through `write`, and builds a
 * compare's page from its leftovers and counts.
 */
#include "cli/pages.h"

#include "cli/output.h"
#include "page/comparepage.h"
#include "compare/comparesummary.h"

namespace tunevault::cli {

Status WritePage(const std::optional<std::string>& output, const PageContent& page) {
  return WriteMadeText(
      output, [&page](const TextWrite& write) { return WriteHtmlPage(page, write); }, false);
}

PageContent ComparePage(const SideCompareResult& result) {
  return tunevault::ComparePage(result.ownLeft, result.friendLeft, CompareSummary(result.counts));
}

}  // namespace tunevault::cli
