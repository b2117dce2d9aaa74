// CollectSubfolders: the folder queue of a search that includes sub-folders.
//
// Appends to `queue` every accepted sub-folder below `startFolder` (see
// ScanFolder for which are accepted), at every depth, breadth-first: first
// the start folder's sub-folders in listing order, then those of the first of
// them, then those of the second, and so on level by level; last the start
// folder itself. Every entry is a full path ending with '/'; a start folder
// without a trailing '/' gets one, so the root "/" gives "/music/", never
// "//music/". A folder that cannot be listed adds nothing and the walk goes
// on; a start folder that cannot be listed leaves it alone in the queue. An
// empty start folder names no folder and appends nothing.
#pragma once

#include <string>
#include <vector>

namespace tunevault {

void CollectSubfolders(std::string startFolder, std::vector<std::string>& queue);

// Makes a folder path end with '/' (the empty path stays empty).
void EnsureTrailingSeparator(std::string& folder);

}  // namespace tunevault
