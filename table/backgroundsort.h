// BackgroundSort: SortSongRows of a big table on a thread of its own, so
// that the window showing the table keeps painting and answering while a
// list of millions of songs is put in another order.
//
// The thread sorts a copy of the table and, with a find text, prepares a
// RowFilter over the sorted rows and finds the text in them; Take swaps the
// sorted copy in, which costs no more than a swap. The rows are sorted
// exactly as SortSongRows sorts them in place.
//
// Threads: the caller's table is read (never written) from the sort's
// thread until Ready, so the caller leaves it unchanged until then;
// `finished` is called on the sort's thread once the sorted rows are ready
// and must not call the sort back (a window posts itself a message from
// it); everything else is called on the caller's thread. The destructor
// waits for the thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "table/rowfilter.h"
#include "table/songtable.h"

namespace tunevault {

class BackgroundSort {
 public:
  BackgroundSort(const SongTable& table, int songCount, int column, bool inverted, std::string findText,
                 std::function<void()> finished);
  ~BackgroundSort();
  BackgroundSort(const BackgroundSort&) = delete;
  BackgroundSort& operator=(const BackgroundSort&) = delete;

  bool Ready() const;
  // Waits for the sorted rows and swaps them into `table` (the table the
  // sort was made from); with a find text, `find` (if given) gets the filter
  // prepared over them.
  void Take(SongTable& table, RowFilter* find);

 private:
  mutable std::mutex lock_;
  bool ready_ = false;
  SongTable sorted_{1};
  RowFilter find_;
  std::function<void()> finished_;
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace tunevault
