/*
 * Runs WriteSongList on a thread the constructor starts, and passes its result back under lock_.
 * The result is stored before finished_ is called, so Ready() is already true by then.
 */
#include "listfile/backgroundsave.h"

#include <utility>

namespace tunevault {

BackgroundSave::BackgroundSave(std::string path, const SongTable& table, int entryCount, std::string tag,
                               std::function<void()> finished)
    : finished_(std::move(finished)),
      thread_([this, path = std::move(path), &table, entryCount, tag = std::move(tag)] {
        Run(path, table, entryCount, tag);
      }) {}

BackgroundSave::~BackgroundSave() {
  if (thread_.joinable()) thread_.join();
}

void BackgroundSave::Run(const std::string& path, const SongTable& table, int entryCount, const std::string& tag) {
  int width = 0;
  Status status = WriteSongList(path, table, entryCount, tag, width);
  {
    const std::lock_guard<std::mutex> guard(lock_);
    status_ = std::move(status);
    width_ = width;
    ready_ = true;
  }
  // Called after lock_ is released, so a Ready() it prompts need not wait for it.
  if (finished_) finished_();
}

bool BackgroundSave::Ready() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return ready_;
}

Status BackgroundSave::Wait(int& width) {
  // A joined thread is no longer joinable, so Wait() may be called again.
  if (thread_.joinable()) thread_.join();
  const std::lock_guard<std::mutex> guard(lock_);
  // After a failure the caller's width stays untouched.
  if (status_.ok()) width = width_;
  return status_;
}

}  // namespace tunevault
