#include "listfile/backgroundsave.h"

#include <utility>

namespace tunevault {

BackgroundSave::BackgroundSave(std::string path, const SongTable& table, int entryCount, std::string tag,
                               std::function<void()> finished)
    : BackgroundSave(
          [path = std::move(path), &table, entryCount, tag = std::move(tag)](int& width) {
            return WriteSongList(path, table, entryCount, tag, width);
          },
          std::move(finished)) {}

BackgroundSave::BackgroundSave(std::function<Status(int& width)> write, std::function<void()> finished)
    : finished_(std::move(finished)), thread_([this, write = std::move(write)] { Run(write); }) {}

BackgroundSave::~BackgroundSave() {
  if (thread_.joinable()) thread_.join();
}

void BackgroundSave::Run(const std::function<Status(int& width)>& write) {
  int width = 0;
  Status status = write(width);
  {
    const std::lock_guard<std::mutex> guard(lock_);
    status_ = std::move(status);
    width_ = width;
    ready_ = true;
  }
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
