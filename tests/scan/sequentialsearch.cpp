#include "tests/scan/sequentialsearch.h"

#include <cerrno>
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
    errno = 0;
    file.named = NamesFromFile(songNames_, dirfd, file.name.c_str(), file.artist, file.song);
    if (!file.named && IsShortOfResources(errno) && shortOf == 0) shortOf = errno;
  }

  // The errno of a file that could not be opened for its names for want of
  // descriptors or memory; 0 when none.
  int shortOf = 0;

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
  // One folder at a time is open, so a folder that cannot be read for want
  // of descriptors or memory cannot wait for any: the search fails there.
  FolderError failure;
  auto scan = [&](const std::string& folder, std::vector<std::string>* subfolders, ListedFiles* sink) {
    int error = 0;
    const bool read = ScanFolder(folder, subfolders, sink, &error, options.files);
    if (sink != nullptr && sink->shortOf != 0) error = sink->shortOf;
    if (IsShortOfResources(error)) {
      if (failure.error == 0) failure = {folder, error};
    } else if (!read && options.folderErrors != nullptr) {
      options.folderErrors->push_back({folder, error});
    }
  };
  auto ended = [&] { return failure.error != 0 || stopped(); };

  bool stop = false;
  if (!currentFolder.empty()) {
    EnsureTrailingSeparator(currentFolder);
    ListedFiles files(options.songNames);
    if (options.subdirs) {
      ListedFiles startFiles(options.songNames);
      scan(currentFolder, &folderQueue, &startFiles);
      for (size_t i = 0; i < folderQueue.size() && !(stop = ended()); ++i) {
        // A copy: the folder's own sub-folders are appended while it is read.
        const std::string folder = folderQueue[i];
        scan(folder, &folderQueue, &files);
        files.Flush(rows, state, folder);
        report(i + 2, folderQueue.size() + 1, folder);  // the start folder was read first
      }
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
  if (failure.error != 0) {
    if (options.failure != nullptr) *options.failure = failure;
    return SearchResult::kFailed;
  }
  if (stop || stopped()) return SearchResult::kStopped;
  return found ? SearchResult::kFound : SearchResult::kNothingFound;
}

SearchResult SequentialSearch(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                              MainTableState& state, const SearchOptions& options) {
  TableRows rows(table);
  return SequentialSearch(currentFolder, folderQueue, rows, state, options);
}

}  // namespace tunevault
