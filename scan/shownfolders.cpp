/*
 * Reads one folder through FolderReader, keeps the visible names that lead to folders, and sorts
 * them for display.
 */
#include "scan/shownfolders.h"

#include <algorithm>

#include "scan/folderreader.h"
#include "text/sortcompare.h"

namespace tunevault {

std::vector<std::string> ShownSubfolders(const std::string& folder, int* error) {
  std::vector<std::string> names;
  FolderReader reader(folder);
  if (error != nullptr) *error = reader.Error();
  FolderEntry entry;
  while (reader.Next(entry)) {
    if (!entry.hidden() && reader.LeadsToFolder(entry)) names.emplace_back(entry.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int order = CompareTextNoCase(a, b);
    // Names equal but for case fall back to byte order, so "Rock" comes before "rock" on every
    // run.
    return order != 0 ? order < 0 : a < b;
  });
  return names;
}

}  // namespace tunevault
