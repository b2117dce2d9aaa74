#include "table/backgroundsort.h"

#include <utility>

#include "table/sortsongs.h"

namespace tunevault {

BackgroundSort::BackgroundSort(const SongTable& table, int songCount, int column, bool inverted, std::string findText,
                               std::function<void()> finished)
    : finished_(std::move(finished)),
      thread_([this, &table, songCount, column, inverted, findText = std::move(findText)] {
        SongTable sorted = table;
        SortSongRows(sorted, songCount, column, inverted);
        RowFilter find;
        if (!findText.empty()) {
          find.Prepare(sorted);
          find.Find(findText);  // kept by the filter, so the same Find again costs nothing
        }
        {
          const std::lock_guard<std::mutex> guard(lock_);
          sorted_ = std::move(sorted);
          find_ = std::move(find);
          ready_ = true;
        }
        if (finished_) finished_();
      }) {}

BackgroundSort::~BackgroundSort() {
  if (thread_.joinable()) thread_.join();
}

bool BackgroundSort::Ready() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return ready_;
}

void BackgroundSort::Take(SongTable& table, RowFilter* find) {
  if (thread_.joinable()) thread_.join();
  std::swap(table, sorted_);
  if (find != nullptr && find_.Prepared()) std::swap(*find, find_);
  // The rows given up are freed on a thread of their own: millions of texts
  // take a while to free.
  std::thread([old = std::move(sorted_)] {}).detach();
  sorted_ = SongTable(1);
}

}  // namespace tunevault
