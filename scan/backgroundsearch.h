// BackgroundSearch: one search of the main song table, run on a thread of its
// own so that the window that started it stays live while folders are read.
//
// The search never writes the caller's table, counters or current folder.
// It lists the new files into a table of its own. When it found some, it
// builds the whole outcome beside the caller's table: the caller's rows,
// then the new rows in the order SearchFolders gives them, sorted by
// SortSongRows with the given key, with the counters and the current folder
// that go with it, so the caller ends up with exactly the table a search into
// its own table followed by that sort would have left. The caller takes the
// outcome on its own thread with Take(), which costs a swap; the table it
// gives up is freed on the search's thread. Given a find text, the search
// also folds the outcome's artists and songs for finding and finds that text
// among them (RowFilter) on its own thread, so that a grid narrowed by a
// find shows the new rows without folding and searching them all on the
// caller's thread.
//
// Threads:
//  - the caller's table is read (never written) from the search's thread
//    while the outcome is built, so the caller leaves it unchanged until the
//    search is Ready() or Stop() has returned;
//  - `finished` is called on the search's thread once the outcome is ready,
//    and never after Stop() has returned; it must not call the search back
//    (a window posts itself a message from it);
//  - the other members are called on the caller's thread.
//
// Stop() returns at once (at most a few milliseconds of copying rows) and
// hands the caller nothing: its table, counters and current folder stay as
// they were. The thread winds down by itself, owning everything it still
// uses, and ends as soon as the search notices the stop, so neither Stop()
// nor the destructor, which stops a search that is still running, waits for
// a folder read that hangs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scan/search.h"
#include "table/maintablestate.h"
#include "table/rowfilter.h"
#include "table/songtable.h"

namespace tunevault {

class BackgroundSearch {
 public:
  struct Progress {
    int32_t songCount = 0;  // the caller's entries and the files found so far
    int64_t totalBytes = 0;
    std::string folder;     // the folder read last; empty before the first
  };

  // Starts searching `currentFolder` (which may lack its trailing '/') with
  // `options`, whose `stop` and `folderErrors` are its own business and left
  // unset (a set `progress` is called on the searching thread after the
  // search's own bookkeeping). `sortColumn` and `inverted` are those of
  // SortSongRows. With a `findText` that is not empty the outcome is also
  // prepared for finding it, and Take can hand that over.
  BackgroundSearch(const SongTable& table, const MainTableState& state, std::string currentFolder,
                   SearchOptions options, int sortColumn, bool inverted, std::function<void()> finished,
                   std::string findText = {});
  ~BackgroundSearch();
  BackgroundSearch(const BackgroundSearch&) = delete;
  BackgroundSearch& operator=(const BackgroundSearch&) = delete;

  // The find text typed since the search began, in place of `findText`: an
  // outcome not yet built is prepared for finding it.
  void SetFindText(std::string text);

  // What the search has found so far, counted on from the caller's counters.
  Progress Now() const;

  // True once the outcome is ready and until it is taken.
  bool Ready() const;

  // Hands over a ready outcome. kFound: the caller's table is swapped with
  // the sorted result, and the counters and the current folder are set;
  // kNothingFound: only the current folder changes (it gains its trailing
  // '/'); kFailed (the search ran out of descriptors or memory, see
  // SearchOptions::failure): nothing changes, and Failure() says why.
  // Returns kStopped, changing nothing, when nothing is ready. On kFound, a
  // given `find` takes the filter prepared over the new table, its last Find
  // that of the find text, when the search was given one, and is left as it
  // is otherwise.
  SearchResult Take(SongTable& table, MainTableState& state, std::string& currentFolder,
                    RowFilter* find = nullptr);

  // The folder and errno that made the search fail; an empty one (error 0)
  // unless the outcome is kFailed.
  FolderError Failure() const;

  // Stops the search; after it returns the caller's table is no longer read.
  void Stop();

  // Waits until the search's thread has ended, at most `timeout`: true when
  // it has. For measuring how soon a stop takes effect.
  bool WaitUntilEnded(std::chrono::milliseconds timeout) const;

  // How many search threads, stopped or not, have not ended yet. A program
  // that ends while one still winds down must leave without running its
  // static destructors, which that thread may still be using.
  static int ThreadsRunning();

 private:
  struct Job;
  std::shared_ptr<Job> job_;
};

}  // namespace tunevault
