/*
 * Turns what is left of two compared sides into a web page and writes pages to disk. ComparePage
 * gives each side's records as tsv text, which WriteHtmlPage later makes into a table. SavePage
 * serves group pages too, after NamesAPage has judged the file's name.
 */
#include "page/comparepage.h"

#include <algorithm>
#include <vector>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "listfile/songexport.h"

namespace tunevault {

PageContent ComparePage(const SideLists& ownLeft, const SideLists& friendLeft, const std::string& note) {
  PageContent page;
  // front() needs at least one list, so a side without any gets a general name.
  const std::string ownName = ownLeft.ListCount() > 0 ? ownLeft.Lists().front().name : "your list";
  const std::string friendName = friendLeft.ListCount() > 0 ? friendLeft.Lists().front().name : "your friend's list";
  page.title = "Compare: " + ownName + " and " + friendName;
  page.note = note;
  page.sections.push_back({"Your songs your friend lacks", SideRecordsText(ExportFormat::kTsv, ownLeft)});
  page.sections.push_back({"Your friend's songs you lack", SideRecordsText(ExportFormat::kTsv, friendLeft)});
  return page;
}

Status SavePage(const std::string& path, const PageContent& page) {
  AtomicFile file(path);
  int error = file.Open();
  if (error == 0) error = WriteHtmlPage(page, [&file](std::string_view bytes) { return file.Append(bytes); });
  // Commit is what replaces the file, so any earlier error has to skip it.
  if (error == 0) error = file.Commit();
  return error == 0 ? Status{} : Status{IoErrorText(error), error};
}

bool NamesAPage(const std::string& path) {
  const auto endsWith = [&path](std::string_view end) {
    return path.size() >= end.size() &&
           std::equal(end.begin(), end.end(), path.end() - static_cast<std::ptrdiff_t>(end.size()), [](char a, char b) {
             return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
  };
  return endsWith(".html") || endsWith(".htm");
}

}  // namespace tunevault
