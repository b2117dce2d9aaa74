#include "scan/collectsubfolders.h"

#include "scan/folderscan.h"

namespace tunevault {

void EnsureTrailingSeparator(std::string& folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
}

void CollectSubfolders(std::string startFolder, std::vector<std::string>& queue) {
  if (startFolder.empty()) return;  // no folder named: nothing to walk
  EnsureTrailingSeparator(startFolder);
  const size_t first = queue.size();
  ScanFolder(startFolder, &queue, nullptr);
  // The size is read afresh each turn: folders appended meanwhile are walked
  // in their turn.
  for (size_t i = first; i < queue.size(); ++i) ScanFolder(queue[i], &queue, nullptr);
  queue.push_back(std::move(startFolder));
}

}  // namespace tunevault
