// BackgroundSave: one Save List written on a thread of its own, so that the
// window that started it keeps painting while a big list is formatted,
// written and flushed to the disk.
//
// The list is written by WriteSongList, so its bytes, its atomic replace and
// its failures are exactly those of a save within the click: the file either
// appears whole or not at all.
//
// Threads:
//  - the caller's table is read (never written) from the save's thread until
//    the save has ended, so the caller leaves it unchanged until then;
//  - `finished` is called on the save's thread once the file is written or
//    the write has failed; it must not call the save back (a window posts
//    itself a message from it);
//  - the other members are called on the caller's thread.
//
// A save is never cut short: Wait() and the destructor wait for it to end,
// so a program that quits during a save still leaves the whole list behind.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "listfile/songlist.h"
#include "table/songtable.h"

namespace tunevault {

class BackgroundSave {
 public:
  // Starts writing rows 1..entryCount of `table` to `path`, with `tag` after
  // every line, as WriteSongList does.
  BackgroundSave(std::string path, const SongTable& table, int entryCount, std::string tag,
                 std::function<void()> finished);
  // Runs any other `write` beside the caller the same way: an export, a
  // web page, a side of the compare window. It gives its status and sets
  // `width` when it has one to give.
  BackgroundSave(std::function<Status(int& width)> write, std::function<void()> finished);
  ~BackgroundSave();
  BackgroundSave(const BackgroundSave&) = delete;
  BackgroundSave& operator=(const BackgroundSave&) = delete;

  // True once the save has ended, written or failed.
  bool Ready() const;

  // Waits for the save to end and gives what WriteSongList gave: its status,
  // and on success the longest artist's length in `width`.
  Status Wait(int& width);

 private:
  void Run(const std::function<Status(int& width)>& write);

  mutable std::mutex lock_;
  bool ready_ = false;
  Status status_;
  int width_ = 0;
  std::function<void()> finished_;
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace tunevault
