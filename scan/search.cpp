#include "scan/search.h"

#include <utility>

#include "scan/collectsubfolders.h"
#include "scan/megabytetext.h"
#include "scan/parallelwalk.h"

namespace tunevault {

namespace {

// Takes the folders the walk hands over, in queue order, into the rows and
// the counters; the start folder's files wait until the end.
class RowTaker final : public WalkVisitor {
 public:
  RowTaker(SongRowSink& rows, MainTableState& state, const SearchOptions& options)
      : rows_(rows), state_(state), options_(options) {}

  void Folder(const ReadFolder& folder) override {
    if (folder.error != 0 && options_.folderErrors != nullptr)
      options_.folderErrors->push_back({*folder.path, folder.error});
    if (options_.subdirs && !holding_) {
      holding_ = true;  // first comes the start folder
      held_ = folder;
      return;
    }
    Take(folder);
  }

  void Round(size_t foldersRead, size_t queued, const std::string& lastFolder) override {
    if (options_.progress)
      options_.progress({foldersRead, queued, state_.songCount, state_.totalBytes, lastFolder});
  }

  // The start folder's files, last.
  void TakeHeld() {
    if (holding_) Take(held_);
  }

 private:
  void Take(const ReadFolder& folder) {
    static const ReadFolder::Names kNoNames;
    for (size_t i = 0; i < folder.files.size(); ++i) {
      const ReadFolder::File& file = folder.files[i];
      if (file.bytes < 0) continue;
      const ReadFolder::Names& names = folder.tags.empty() ? kNoNames : folder.tags[i];
      AddFoundSong(rows_, state_, *folder.path, folder.FileName(file), file.bytes, names.named, names.artist,
                   names.song);
    }
  }

  SongRowSink& rows_;
  MainTableState& state_;
  const SearchOptions& options_;
  bool holding_ = false;
  ReadFolder held_;
};

}  // namespace

void TableRows::AddRow(const FoundSong& song) {
  table_.SetRowCount(song.row + 2);
  table_.AddToRow(song.row, song.artist);
  table_.SetCellText(1, song.row, std::string(song.song));
  table_.SetCellText(2, song.row, MegabyteText(song.bytes));
  if (table_.ColCount() > 3) {
    std::string path;
    path.reserve(song.folder.size() + song.name.size());
    path.append(song.folder).append(song.name);
    table_.SetCellText(3, song.row, std::move(path));
  }
}

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongRowSink& rows,
                           MainTableState& state, const SearchOptions& options) {
  auto stopped = [&] { return options.stop != nullptr && options.stop->load(std::memory_order_relaxed); };
  bool complete = true;
  if (!currentFolder.empty()) {
    EnsureTrailingSeparator(currentFolder);
    WalkSettings settings;
    settings.subdirs = options.subdirs;
    settings.threads = options.threads;
    settings.stop = options.stop;
    settings.songNames = &options.songNames;
    RowTaker taker(rows, state, options);
    const size_t first = folderQueue.size();
    if (options.subdirs) {
      complete = ParallelWalk(currentFolder, folderQueue, settings, taker);
      if (complete) {
        folderQueue.push_back(currentFolder);
        taker.TakeHeld();
        const size_t queued = folderQueue.size() - first;
        taker.Round(queued, queued, currentFolder);
      }
    } else {
      folderQueue.push_back(currentFolder);
      complete = ParallelWalk(currentFolder, folderQueue, settings, taker);
    }
  }

  const bool found = state.foundAny;
  state.foundAny = false;
  folderQueue.clear();
  if (!complete || stopped()) return SearchResult::kStopped;
  return found ? SearchResult::kFound : SearchResult::kNothingFound;
}

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                           MainTableState& state, const SearchOptions& options) {
  TableRows rows(table);
  return SearchFolders(currentFolder, folderQueue, rows, state, options);
}

bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress) {
  SearchOptions options;
  options.subdirs = subdirs;
  options.progress = progress;
  return SearchFolders(currentFolder, folderQueue, table, state, options) == SearchResult::kFound;
}

}  // namespace tunevault
