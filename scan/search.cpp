#include "scan/search.h"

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
  RowWriter(SongTable& table, MainTableState& state) : table_(table), state_(state) {}

  void Mp3File(std::string_view name, int64_t bytes) override {
    state_.foundAny = true;
    const int row = ++state_.songCount;
    table_.SetRowCount(row + 2);
    const SongName split = SplitSongName(name);
    table_.AddToRow(row, split.artist);
    table_.SetCellText(1, row, std::string(split.song));
    table_.SetCellText(2, row, MegabyteText(bytes));
    state_.totalBytes += bytes;
  }

 private:
  SongTable& table_;
  MainTableState& state_;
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

bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress) {
  RowWriter rows(table, state);
  auto report = [&](size_t listed, size_t known) {
    if (progress) progress({listed, known, state.songCount, state.totalBytes});
  };

  if (!currentFolder.empty()) {
    EnsureTrailingSeparator(currentFolder);
    if (subdirs) {
      HeldFiles startFiles;
      ScanFolder(currentFolder, &folderQueue, &startFiles);
      for (size_t i = 0; i < folderQueue.size(); ++i) {
        ScanFolder(folderQueue[i], &folderQueue, &rows);
        report(i + 2, folderQueue.size() + 1);  // the start folder was read first
      }
      folderQueue.push_back(currentFolder);
      startFiles.Replay(rows);
      report(folderQueue.size(), folderQueue.size());
    } else {
      folderQueue.push_back(currentFolder);
      ScanFolder(currentFolder, nullptr, &rows);
      report(1, 1);
    }
  }

  const bool found = state.foundAny;
  state.foundAny = false;
  folderQueue.clear();
  return found;
}

}  // namespace tunevault
