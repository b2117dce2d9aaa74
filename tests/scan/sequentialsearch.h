// SequentialSearch: the song search read one folder after another on the
// calling thread, with nothing ahead of the queue.
//
// It gives what SearchFolders gives (scan/search.h): the same queue, rows,
// order, counters and unreadable folders, and takes the same options except
// `threads`. It is the reference the parallel search is held against, and
// the peer it is measured against. Its progress is called after every folder,
// before the next is opened.
#pragma once

#include <string>
#include <vector>

#include "scan/search.h"

namespace tunevault {

SearchResult SequentialSearch(std::string& currentFolder, std::vector<std::string>& folderQueue, SongRowSink& rows,
                              MainTableState& state, const SearchOptions& options);

SearchResult SequentialSearch(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                              MainTableState& state, const SearchOptions& options);

}  // namespace tunevault
