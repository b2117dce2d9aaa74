// SearchFolders: the song search behind the main window's Search button and
// tunevault-cli scan, so that both build the same table.
//
// What it gives: each MP3 file (every audio file with SongFiles::kAllAudio)
// of the current folder and, with sub-folders, of every folder below it,
// becomes the next entry row, after the rows already there (TableRows says
// which cells), and adds to the song count and the exact total of bytes. Its
// order: the folders below the current one breadth-first, as
// CollectSubfolders queues them, then the current folder itself (without
// sub-folders, the current folder alone); within a folder, the files in the
// order the system lists them. The rows and their order are those of
// SequentialSearch (tests/scan/sequentialsearch.h), which reads one folder
// after another; here a pool of threads reads folders ahead of the queue
// (scan/walkpool.h) and the calling thread alone takes their files, in queue
// order, into the queue, the rows and the counters. Each folder is read once,
// opened relative to its parent, so paths longer than PATH_MAX are searched
// too.
//
// The current folder gets a trailing '/' (stored back); an empty one names
// no folder and nothing is searched. The queue is filled while the search
// runs and emptied again, and the found-any flag cleared, when it ends. A
// search that lists nothing changes neither the table nor the counters; the
// caller sorts the table when the search found something.
//
// Its errors: a folder or file that cannot be read is skipped, and so is an
// entry named like a song that is no file; the options can list or count
// them. Running out of descriptors or memory is no such error: it ends the
// search (kFailed). SearchResult says how the search ended.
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

// How a search ended:
//   kNothingFound  it went through every folder and listed no file;
//   kFound         it went through every folder and listed at least one;
//   kStopped       `stop` turned true first: the rows of the folders taken
//                  before are in the table, part of the search;
//   kFailed        a folder could not be read for want of descriptors or
//                  memory (`failure` says which): the rows taken before are
//                  in the table, part of the search, which a caller must not
//                  show or save as a whole one.
enum class SearchResult { kNothingFound, kFound, kStopped, kFailed };

// A table with a fourth column gets each row's full path there (the folder
// path + the file name), which moves with the row when the table is sorted;
// a fifth column gets its size in bytes, in decimal, in the same way; a
// sixth its audio properties, when its names were read from its tags
// (table/listcolumns.h).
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
