#include "scan/backgroundsearch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "table/sortsongs.h"

namespace tunevault {

namespace {

// How many of the caller's rows are copied between two looks at the stop
// flag: a few milliseconds' work at most.
constexpr int kRowsBetweenStopChecks = 16384;

std::atomic<int> threadsRunning{0};

}  // namespace

// Everything the search's thread uses. The thread and the BackgroundSearch
// share it, so a thread left to wind down after a stop still owns it.
struct BackgroundSearch::Job {
  // Set before the thread starts; read by the thread alone.
  const SongTable* callerTable = nullptr;
  MainTableState before;
  std::string currentFolder;
  SearchOptions options;
  int sortColumn = 0;
  bool inverted = false;
  std::function<void()> finished;
  std::mutex findLock;   // guards findText, which the caller may change
  std::string findText;  // empty: no find to prepare

  std::atomic<bool> stop{false};
  std::atomic<int32_t> songsFound{0};
  std::atomic<int64_t> bytesFound{0};
  mutable std::mutex folderLock;
  std::string folder;

  // Held while the caller's table is read; Stop() takes it to know that the
  // reading is over, and then it is never read again.
  std::mutex callerLock;
  bool callerGone = false;

  mutable std::mutex lock;
  mutable std::condition_variable changed;
  bool abandoned = false;
  bool ready = false;
  bool taken = false;
  bool ended = false;
  SearchResult result = SearchResult::kStopped;
  FolderError failure;
  SongTable table{3};
  MainTableState state;
  RowFilter find;  // prepared over `table` for findText

  void Run();
  bool BuildOutcome(SongTable& found, const MainTableState& foundState);
};

void BackgroundSearch::Job::Run() {
  SongTable done(1);
  {
    SongTable found(callerTable->ColCount());
    MainTableState foundState;
    std::vector<std::string> queue;
    SearchOptions search = options;
    search.stop = &stop;
    search.folderErrors = nullptr;
    search.failure = &failure;
    search.progress = [this, chained = options.progress](const SearchProgress& progress) {
      songsFound.store(progress.songCount, std::memory_order_relaxed);
      bytesFound.store(progress.totalBytes, std::memory_order_relaxed);
      {
        const std::lock_guard<std::mutex> guard(folderLock);
        folder.assign(progress.folder);
      }
      if (chained) chained(progress);
    };
    SearchResult outcome = SearchFolders(currentFolder, queue, found, foundState, search);
    if (outcome == SearchResult::kFound && !BuildOutcome(found, foundState)) outcome = SearchResult::kStopped;

    std::unique_lock<std::mutex> guard(lock);
    if (!abandoned && outcome != SearchResult::kStopped) {
      result = outcome;
      ready = true;
      if (finished) finished();
      changed.wait(guard, [this] { return taken || abandoned; });
    }
    // After a Take this is the table the caller gave up.
    done = std::move(table);
  }
  done = SongTable(1);  // freed here, not on the caller's thread

  const std::lock_guard<std::mutex> guard(lock);
  ended = true;
  threadsRunning.fetch_sub(1, std::memory_order_release);
  changed.notify_all();
}

// The caller's rows, then the found ones, sorted; false when stopped on the way.
bool BackgroundSearch::Job::BuildOutcome(SongTable& found, const MainTableState& foundState) {
  const int old = before.songCount > 0 ? before.songCount : 0;
  const int total = old + foundState.songCount;
  const int cols = found.ColCount();
  {
    const std::lock_guard<std::mutex> guard(callerLock);
    if (callerGone) return false;
    table = SongTable(cols);
    table.Reserve(total + 2);
    for (int row = 0; row <= old; ++row) {
      if (row % kRowsBetweenStopChecks == 0 && stop.load(std::memory_order_relaxed)) return false;
      for (int col = 0; col < cols; ++col) table.SetCellText(col, row, callerTable->CellText(col, row));
    }
  }
  for (int row = 1; row <= foundState.songCount; ++row) {
    std::string* cells = found.RowCells(row);
    for (int col = 0; col < cols; ++col) table.SetCellText(col, old + row, std::move(cells[col]));
  }
  table.SetRowCount(total + 2);
  if (stop.load(std::memory_order_relaxed)) return false;
  SortSongRows(table, total, sortColumn, inverted);

  state = before;
  state.songCount = total;
  state.totalBytes = before.totalBytes + foundState.totalBytes;
  state.foundAny = false;
  std::string text;
  {
    const std::lock_guard<std::mutex> guard(findLock);
    text = findText;
  }
  if (!text.empty()) {
    if (stop.load(std::memory_order_relaxed)) return false;
    find.Prepare(table, &stop);
    find.Find(text);  // kept by the filter, so the same Find again costs nothing
  }
  return true;
}

BackgroundSearch::BackgroundSearch(const SongTable& table, const MainTableState& state, std::string currentFolder,
                                   SearchOptions options, int sortColumn, bool inverted,
                                   std::function<void()> finished, std::string findText)
    : job_(std::make_shared<Job>()) {
  job_->callerTable = &table;
  job_->before = state;
  job_->currentFolder = std::move(currentFolder);
  job_->options = std::move(options);
  job_->sortColumn = sortColumn;
  job_->inverted = inverted;
  job_->finished = std::move(finished);
  job_->findText = std::move(findText);
  // Detached: a stopped search may still be inside a slow folder read, and
  // nobody needs to wait for it; the thread holds the job until it ends.
  threadsRunning.fetch_add(1, std::memory_order_relaxed);
  std::thread([job = job_] { job->Run(); }).detach();
}

BackgroundSearch::~BackgroundSearch() { Stop(); }

void BackgroundSearch::SetFindText(std::string text) {
  const std::lock_guard<std::mutex> guard(job_->findLock);
  job_->findText = std::move(text);
}

BackgroundSearch::Progress BackgroundSearch::Now() const {
  Progress now;
  now.songCount = job_->before.songCount + job_->songsFound.load(std::memory_order_relaxed);
  now.totalBytes = job_->before.totalBytes + job_->bytesFound.load(std::memory_order_relaxed);
  const std::lock_guard<std::mutex> guard(job_->folderLock);
  now.folder = job_->folder;
  return now;
}

bool BackgroundSearch::Ready() const {
  const std::lock_guard<std::mutex> guard(job_->lock);
  return job_->ready && !job_->taken && !job_->abandoned;
}

SearchResult BackgroundSearch::Take(SongTable& table, MainTableState& state, std::string& currentFolder,
                                    RowFilter* find) {
  std::unique_lock<std::mutex> guard(job_->lock);
  if (!job_->ready || job_->taken || job_->abandoned) return SearchResult::kStopped;
  if (job_->result == SearchResult::kFound) {
    std::swap(table, job_->table);
    state = job_->state;
    if (find != nullptr && job_->find.Prepared()) std::swap(*find, job_->find);
  }
  if (job_->result != SearchResult::kFailed) currentFolder = job_->currentFolder;
  job_->taken = true;
  const SearchResult result = job_->result;
  guard.unlock();
  job_->changed.notify_all();
  return result;
}

void BackgroundSearch::Stop() {
  job_->stop.store(true, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> guard(job_->callerLock);
    job_->callerGone = true;
  }
  {
    const std::lock_guard<std::mutex> guard(job_->lock);
    job_->abandoned = true;
  }
  job_->changed.notify_all();
}

FolderError BackgroundSearch::Failure() const {
  const std::lock_guard<std::mutex> guard(job_->lock);
  return job_->result == SearchResult::kFailed ? job_->failure : FolderError{};
}

int BackgroundSearch::ThreadsRunning() { return threadsRunning.load(std::memory_order_acquire); }

bool BackgroundSearch::WaitUntilEnded(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> guard(job_->lock);
  return job_->changed.wait_for(guard, timeout, [this] { return job_->ended; });
}

}  // namespace tunevault
