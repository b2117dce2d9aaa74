#include "scan/search.h"

#include <fcntl.h>

#include <utility>

#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "scan/megabytetext.h"
#include "scan/songname.h"

namespace tunevault {

namespace {

// Turns each MP3 file into the next entry row of the table.
class RowWriter final : public Mp3Sink {
 public:
  RowWriter(SongTable& table, MainTableState& state, const SongNamesFn& songNames)
      : table_(table), state_(state), songNames_(songNames) {}

  // The folder whose files come next.
  void SetFolder(const std::string& folder) { folder_ = &folder; }

  void Mp3File(std::string_view name, int64_t bytes) override {
    state_.foundAny = true;
    const int row = ++state_.songCount;
    table_.SetRowCount(row + 2);
    std::string path;
    if (songNames_ || table_.ColCount() > 3) path = *folder_ + std::string(name);
    std::string artist, title;
    if (songNames_ && songNames_(AT_FDCWD, path.c_str(), artist, title) && !artist.empty() && !title.empty()) {
      table_.AddToRow(row, artist + " ");
      table_.SetCellText(1, row, " " + title);
    } else {
      const SongName split = SplitSongName(name);
      table_.AddToRow(row, split.artist);
      table_.SetCellText(1, row, std::string(split.song));
    }
    table_.SetCellText(2, row, MegabyteText(bytes));
    if (table_.ColCount() > 3) table_.SetCellText(3, row, std::move(path));
    if (table_.ColCount() > 4) table_.SetCellText(4, row, std::to_string(bytes));
    state_.totalBytes += bytes;
  }

 private:
  SongTable& table_;
  MainTableState& state_;
  const SongNamesFn& songNames_;
  const std::string* folder_ = nullptr;
};

// Holds the start folder's files until the sub-folders' files are in.
class HeldFiles final : public Mp3Sink {
 public:
  void Mp3File(std::string_view name, int64_t bytes) override { files_.emplace_back(std::string(name), bytes); }
  void Replay(Mp3Sink& sink) const {
    for (const auto& [name, bytes] : files_) sink.Mp3File(name, bytes);
  }

 private:
  std::vector<std::pair<std::string, int64_t>> files_;
};

}  // namespace

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                           MainTableState& state, const SearchOptions& options) {
  RowWriter rows(table, state, options.songNames);
  auto stopped = [&] { return options.stop != nullptr && options.stop->load(std::memory_order_relaxed); };
  auto report = [&](size_t listed, size_t known, const std::string& folder) {
    if (options.progress) options.progress({listed, known, state.songCount, state.totalBytes, folder});
  };
  auto scan = [&](const std::string& folder, std::vector<std::string>* subfolders, Mp3Sink* sink) {
    int error = 0;
    if (!ScanFolder(folder, subfolders, sink, &error) && options.folderErrors != nullptr)
      options.folderErrors->push_back({folder, error});
  };

  bool stop = false;
  if (!currentFolder.empty()) {
    EnsureTrailingSeparator(currentFolder);
    if (options.subdirs) {
      HeldFiles startFiles;
      scan(currentFolder, &folderQueue, &startFiles);
      for (size_t i = 0; i < folderQueue.size() && !(stop = stopped()); ++i) {
        rows.SetFolder(folderQueue[i]);
        scan(folderQueue[i], &folderQueue, &rows);
        report(i + 2, folderQueue.size() + 1, folderQueue[i]);  // the start folder was read first
      }
      if (!stop) {
        folderQueue.push_back(currentFolder);
        rows.SetFolder(currentFolder);
        startFiles.Replay(rows);
        report(folderQueue.size(), folderQueue.size(), currentFolder);
      }
    } else {
      folderQueue.push_back(currentFolder);
      rows.SetFolder(currentFolder);
      scan(currentFolder, nullptr, &rows);
      report(1, 1, currentFolder);
    }
  }

  const bool found = state.foundAny;
  state.foundAny = false;
  folderQueue.clear();
  if (stop || stopped()) return SearchResult::kStopped;
  return found ? SearchResult::kFound : SearchResult::kNothingFound;
}

bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress) {
  SearchOptions options;
  options.subdirs = subdirs;
  options.progress = progress;
  return SearchFolders(currentFolder, folderQueue, table, state, options) == SearchResult::kFound;
}

}  // namespace tunevault
