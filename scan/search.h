// SearchFolders: the song search, shared by the main window's Search button
// and the command-line program, so both build the same table.
//
// Given the current folder and whether sub-folders are included:
//  1. the current folder gets a trailing '/' (stored back);
//  2. the folder queue is filled: with sub-folders, every accepted sub-folder
//     breadth-first and the current folder last (as CollectSubfolders does);
//     without, the current folder alone;
//  3. every MP3 file of every queued folder, folder by folder in queue order
//     and within a folder in listing order, becomes the next entry row of
//     the table: RowCount = song count + 2, column 0 the artist (AddToRow),
//     column 1 the song name, column 2 MegabyteText of the size; the song
//     count and the exact total in bytes follow each file;
//  4. the found-any flag is cleared and the queue emptied again.
// Returns true when at least one file was listed; the caller then sorts the
// table (the window by its sort menu's key). A search that lists nothing
// changes neither the table nor the counters. An empty current folder names
// no folder: nothing is searched and false is returned. Folders and files
// that cannot be read are skipped without a word.
//
// Each folder is read once: the walk that fills the queue also lists each
// folder's MP3 files as the folder comes up, and the current folder's files,
// read first, are held back until the end, which gives the same rows in the
// same order as a walk followed by a listing of every queued folder.
//
// The options below let a caller run the search beside a window: stop it
// from another thread, follow its progress, read the song names from the
// files' tags, keep each row's path and learn which folders could not be read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/songtable.h"
#include "table/tablestate.h"

namespace tunevault {

struct SearchProgress {
  size_t foldersListed = 0;  // folders read so far
  size_t foldersKnown = 0;   // folders queued so far (grows during the walk)
  int32_t songCount = 0;
  int64_t totalBytes = 0;
  std::string_view folder;  // the folder read last (valid during the call only)
};

using SearchProgressFn = std::function<void(const SearchProgress&)>;

// Reads a song's artist and title from the file itself. `dirfd` is an open
// descriptor of the folder that holds `name` (or AT_FDCWD with `name` a
// path). Returns true, with both texts set and not empty, when the file gives
// both; false leaves the row to the name split. May be called on several
// threads at once.
using SongNamesFn = std::function<bool(int dirfd, const char* name, std::string& artist, std::string& title)>;

// A folder the search could not read, and the errno that said why.
struct FolderError {
  std::string folder;
  int error = 0;
};

struct SearchOptions {
  bool subdirs = false;
  // When set and it turns true (from any thread), the search ends soon and
  // SearchFolders returns kStopped. The table and counters then hold part of
  // the search: a caller that must not show a partial result searches into
  // a table of its own.
  const std::atomic<bool>* stop = nullptr;
  // Called on the searching thread after folders have been listed.
  SearchProgressFn progress;
  // When set, each MP3 file whose names it gives becomes the row
  // artist + " " / " " + title, the spacing the name split gives.
  SongNamesFn songNames;
  // When set, every folder that could not be opened or read is appended.
  std::vector<FolderError>* folderErrors = nullptr;
};

// A table with a fourth column gets each row's full path there (the folder
// path + the file name), which moves with the row when the table is sorted;
// a fifth column gets its size in bytes, in decimal, in the same way.
enum class SearchResult { kNothingFound, kFound, kStopped };

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                           MainTableState& state, const SearchOptions& options);

// The same search with sub-folders or not, nothing else set: true when a
// file was found.
bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress = nullptr);

}  // namespace tunevault
