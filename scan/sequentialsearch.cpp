/*
 * Searches one folder, or a folder and what lies below it, and turns the song files found into
 * rows. With sub-folders, folderQueue is the work list and grows as it is used: reading a folder
 * appends its sub-folders, and the loop runs until it reaches the end. The start folder is read
 * first to fill the queue, but its rows are added last. Files wait in a ListedFiles until their
 * folder has been read, then become rows together.
 */
#include "scan/sequentialsearch.h"

#include <utility>

#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"

namespace tunevault {

namespace {

// A folder's MP3 files as they are listed, with the names read from each
// file while its folder is open.
class ListedFiles final : public Mp3Sink {
 public:
  explicit ListedFiles(const SongNamesFn& songNames) : songNames_(songNames) {}

  void Mp3File(int dirfd, std::string_view name, int64_t bytes) override {
    File& file = files_.emplace_back();
    file.name = name;
    file.bytes = bytes;
    // Passes the stored copy, since a string_view need not end in the null byte a C string needs.
    file.named = NamesFromFile(songNames_, dirfd, file.name.c_str(), file.artist, file.song);
  }

  // Hands the files to `rows`, in listing order, and forgets them.
  void Flush(SongRowSink& rows, MainTableState& state, const std::string& folder) {
    for (const File& f : files_) AddFoundSong(rows, state, folder, f.name, f.bytes, f.named, f.artist, f.song);
    files_.clear();
  }

 private:
  struct File {
    std::string name;
    int64_t bytes = 0;
    bool named = false;
    std::string artist, song;
  };
  const SongNamesFn& songNames_;
  std::vector<File> files_;
};

}  // namespace

SearchResult SequentialSearch(std::string& currentFolder, std::vector<std::string>& folderQueue, SongRowSink& rows,
                              MainTableState& state, const SearchOptions& options) {
  auto stopped = [&] { return options.stop != nullptr && options.stop->load(std::memory_order_relaxed); };
  auto report = [&](size_t listed, size_t known, const std::string& folder) {
    if (options.progress) options.progress({listed, known, state.songCount, state.totalBytes, folder});
  };
  auto scan = [&](const std::string& folder, std::vector<std::string>* subfolders, Mp3Sink* sink) {
    int error = 0;
    // A folder that fails is noted and the search goes on; files listed before the failure still
    // become rows.
    if (!ScanFolder(folder, subfolders, sink, &error, options.files) && options.folderErrors != nullptr)
      options.folderErrors->push_back({folder, error});
  };

  bool stop = false;
  if (!currentFolder.empty()) {
    EnsureTrailingSeparator(currentFolder);
    ListedFiles files(options.songNames);
    if (options.subdirs) {
      ListedFiles startFiles(options.songNames);
      scan(currentFolder, &folderQueue, &startFiles);
      for (size_t i = 0; i < folderQueue.size() && !(stop = stopped()); ++i) {
        // A copy: the folder's own sub-folders are appended while it is read.
        const std::string folder = folderQueue[i];
        scan(folder, &folderQueue, &files);
        files.Flush(rows, state, folder);
        // If the start folder queues 3 folders and the first of those 2 more, the first report
        // reads 2 of 6.
        report(i + 2, folderQueue.size() + 1, folder);  // the start folder was read first
      }
      // After a stop the start folder's files, though already listed, are dropped without rows.
      if (!stop) {
        folderQueue.push_back(currentFolder);
        startFiles.Flush(rows, state, currentFolder);
        report(folderQueue.size(), folderQueue.size(), currentFolder);
      }
    } else {
      folderQueue.push_back(currentFolder);
      scan(currentFolder, nullptr, &files);
      files.Flush(rows, state, currentFolder);
      report(1, 1, currentFolder);
    }
  }

  const bool found = state.foundAny;
  state.foundAny = false;
  folderQueue.clear();
  // Asked again because the loop does not see a stop that comes during the last folder; rows
  // already added stay.
  if (stop || stopped()) return SearchResult::kStopped;
  return found ? SearchResult::kFound : SearchResult::kNothingFound;
}

SearchResult SequentialSearch(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                              MainTableState& state, const SearchOptions& options) {
  TableRows rows(table);
  return SequentialSearch(currentFolder, folderQueue, rows, state, options);
}

}  // namespace tunevault
