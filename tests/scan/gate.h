// Gate: holds a search's thread where a test chooses, until the test opens
// it. A progress hook calls Wait(); the test sees Reached() once the search
// is held there.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "scan/search.h"

class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool Reached() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reached_;
  }
  // Waits until a search is held at the gate; false after a few seconds.
  bool WaitReached() const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return reached_; });
  }

  // A progress hook that holds the search at its first report. It shares the
  // gate, so a search left to wind down may outlive the test's own handle.
  static tunevault::SearchProgressFn Hook(const std::shared_ptr<Gate>& gate) {
    return [gate](const tunevault::SearchProgress&) { gate->Wait(); };
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};
