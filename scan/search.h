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
// `progress`, when set, is called after each folder has been listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "table/songtable.h"
#include "table/tablestate.h"

namespace tunevault {

struct SearchProgress {
  size_t foldersListed = 0;  // folders read so far
  size_t foldersKnown = 0;   // folders queued so far (grows during the walk)
  int32_t songCount = 0;
  int64_t totalBytes = 0;
};

using SearchProgressFn = std::function<void(const SearchProgress&)>;

bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress = nullptr);

}  // namespace tunevault
