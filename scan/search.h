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
// that cannot be read are skipped, and so are entries named like songs that
// are no files; the options below can count them.
//
// Each folder is read once: the walk that fills the queue also lists each
// folder's MP3 files as the folder comes up, and the current folder's files,
// read first, are held back until the end, which gives the same rows in the
// same order as a walk followed by a listing of every queued folder.
//
// The folders are read on a pool of threads: listing a folder (opened
// relative to its parent's descriptor, so paths longer than PATH_MAX are
// walked too), sizing its MP3 files and reading their names from the files
// run ahead of the queue on several folders at once, and the results are
// taken in queue order on the calling thread, which alone touches the queue,
// the table and the counters. The queue, the rows, their order and the
// counters are exactly those of SequentialSearch (tests/scan/sequentialsearch.h),
// which reads one folder after another. A folder's sub-folders are opened
// only once the folder itself, its files' sizes and names included, has been
// read.
//
// The options below let a caller run the search beside a window: stop it
// from another thread, follow its progress, read the song names from the
// files' tags, keep each row's path and learn which folders could not be read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/folderscan.h"
#include "scan/foundsong.h"
#include "table/maintablestate.h"
#include "table/songtable.h"

namespace tunevault {

struct SearchProgress {
  size_t foldersListed = 0;  // folders read so far
  size_t foldersKnown = 0;   // folders queued so far (grows during the walk)
  int32_t songCount = 0;
  int64_t totalBytes = 0;
  std::string_view folder;  // the folder read last (valid during the call only)
};

using SearchProgressFn = std::function<void(const SearchProgress&)>;

struct SearchOptions {
  bool subdirs = false;
  // Which files become rows: MP3 files (as designed), or every audio file
  // (scan/audiofiles.h), each name cut without its own extension.
  SongFiles files = SongFiles::kMp3;
  // When set and it turns true (from any thread), the search ends soon (a
  // few milliseconds after the file system answers the calls then running)
  // and SearchFolders returns kStopped. The table and counters then hold
  // part of the search: a caller that must not show a partial result
  // searches into a table of its own.
  const std::atomic<bool>* stop = nullptr;
  // Called on the searching thread after folders have been taken into the
  // queue and the table: about once per folder, at most once per batch of
  // folders read meanwhile, and once at the end with the whole queue.
  SearchProgressFn progress;
  // When set, each MP3 file whose names it gives becomes the row
  // artist + " " / " " + title, the spacing the name split gives.
  SongNamesFn songNames;
  // When set, every folder that could not be opened or read is appended.
  // A folder that could not be read because the process or the system ran
  // out of descriptors or memory (EMFILE, ENFILE, ENOMEM) is none of these:
  // the search waits for descriptors, reads it once more, and when it still
  // cannot, it ends with kFailed, and `failure`, when set, says which folder
  // and why. The rows and counters then hold part of the search, which a
  // caller must not show or save as a whole one.
  std::vector<FolderError>* folderErrors = nullptr;
  FolderError* failure = nullptr;
  // When set, counts the entries named like the files searched for that
  // are no files and were passed over: FIFOs, sockets, devices, and links
  // that lead to no plain file (a loop, nowhere, a folder, a device).
  size_t* notFiles = nullptr;
  // With songNames: where the names read before are looked up, so that a
  // file whose identity is unchanged is not opened (scan/namescache.h).
  std::shared_ptr<NamesCache> namesCache;
  // Each row's file is looked up for its identity, which its FoundSong
  // then carries.
  bool identities = false;
  // How many threads read folders at most; 0 chooses from the machine
  // (DefaultWalkThreads, scan/parallelwalk.h).
  int threads = 0;
};

// A table with a fourth column gets each row's full path there (the folder
// path + the file name), which moves with the row when the table is sorted;
// a fifth column gets its size in bytes, in decimal, in the same way.
enum class SearchResult { kNothingFound, kFound, kStopped, kFailed };

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                           MainTableState& state, const SearchOptions& options);

// The same search handing its rows to `rows` instead of a table.
SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongRowSink& rows,
                           MainTableState& state, const SearchOptions& options);

// Puts each row into the table as its next entry row: RowCount = row + 2,
// column 0 the artist (AddToRow), 1 the song name, 2 MegabyteText of the
// size and, in a table with a fourth column, 3 the full path, and with a
// fifth, 4 the size in bytes.
class TableRows final : public SongRowSink {
 public:
  explicit TableRows(SongTable& table) : table_(table) {}
  void AddRow(const FoundSong& song) override;

 private:
  SongTable& table_;
};

// The folder that made a search fail (kFailed), without its trailing '/',
// and the system's message for the error: "/music/rock: Too many open files".
std::string SearchFailureText(const FolderError& failure);

// The same search with sub-folders or not, nothing else set: true when a
// file was found.
bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress = nullptr);

}  // namespace tunevault
