/*
 * Turns the folders a parallel walk reads into song rows and reports how the search ended. The
 * other SearchFolders overloads lead to the one that takes a SongRowSink; it sets up the walk and
 * gives it a RowTaker, which passes each readable file to AddFoundSong with the sink and the
 * counters. The walk appends to the same queue whose size RowTaker reads for progress. With
 * sub-folders the start folder is read first but its rows come last, so TakeHeld must follow a
 * completed walk and the queueing of that folder.
 */
#include "scan/search.h"

#include <cstring>
#include <utility>

#include "scan/collectsubfolders.h"
#include "scan/parallelwalk.h"
#include "table/listcolumns.h"
#include "text/megabytetext.h"

namespace tunevault {

namespace {

// Takes the folders the walk hands over, in queue order, into the rows and
// the counters; the start folder's files wait until the end.
class RowTaker final : public WalkVisitor {
 public:
  // The queue's size is noted here, so progress counts only folders added later; construct this
  // before the current folder is queued.
  RowTaker(SongRowSink& rows, MainTableState& state, const std::vector<std::string>& queue,
           const SearchOptions& options)
      : rows_(rows), state_(state), queue_(queue), first_(queue.size()), options_(options) {}

  // Progress follows each folder taken, as in the folder-by-folder search.
  void Folder(const ReadFolder& folder) override {
    ++read_;
    // Errors and non-files are counted before the start folder is set aside, so TakeHeld need not
    // count them again.
    if (folder.error != 0 && options_.folderErrors != nullptr)
      options_.folderErrors->push_back({*folder.path, folder.error});
    if (options_.notFiles != nullptr) {
      *options_.notFiles += folder.notFiles;
      for (const ReadFolder::File& file : folder.files) *options_.notFiles += file.bytes == ReadFolder::kLinkToNoFile;
    }
    if (options_.subdirs && !holding_) {
      holding_ = true;  // first comes the start folder
      // A copy is needed because the walk frees its folder after this call; the copied path
      // pointer still holds, as it points to the caller's start path.
      held_ = folder;
      return;
    }
    Take(folder);
    // With sub-folders, the start folder joins the queue at the end.
    const size_t queued = queue_.size() - first_;
    // The extra one is the start folder, already read but not yet queued: with two sub-folders the
    // reports run 2 of 3, 3 of 3, then 3 of 3 from TakeHeld.
    Report(read_, options_.subdirs ? queued + 1 : queued, *folder.path);
  }

  // The start folder's files, last, once it has joined the queue.
  void TakeHeld() {
    if (!holding_) return;
    Take(held_);
    const size_t queued = queue_.size() - first_;
    Report(queued, queued, *held_.path);
  }

 private:
  void Take(const ReadFolder& folder) {
    static const ReadFolder::Names kNoNames;
    for (size_t i = 0; i < folder.files.size(); ++i) {
      const ReadFolder::File& file = folder.files[i];
      if (file.bytes < 0) continue;
      // Tags run parallel to files, but are empty when no names were read from the files.
      const ReadFolder::Names& names = folder.tags.empty() ? kNoNames : folder.tags[i];
      AddFoundSong(rows_, state_, *folder.path, folder.FileName(file), file.bytes, names.named, names.artist,
                   names.song, folder.identities.empty() ? nullptr : &folder.identities[i],
                   folder.tags.empty() ? nullptr : &names.properties);
    }
  }

  void Report(size_t foldersRead, size_t known, const std::string& folder) {
    if (options_.progress) options_.progress({foldersRead, known, state_.songCount, state_.totalBytes, folder});
  }

  SongRowSink& rows_;
  MainTableState& state_;
  const std::vector<std::string>& queue_;
  const size_t first_;
  const SearchOptions& options_;
  size_t read_ = 0;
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
    // The folder path ends with '/', so no separator is added.
    path.append(song.folder).append(song.name);
    table_.SetCellText(3, song.row, std::move(path));
  }
  if (table_.ColCount() > 4) table_.SetCellText(4, song.row, std::to_string(song.bytes));
  if (table_.ColCount() > kPropertiesColumn && song.properties != nullptr)
    table_.SetCellText(kPropertiesColumn, song.row, PackProperties(*song.properties));
}

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongRowSink& rows,
                           MainTableState& state, const SearchOptions& options) {
  auto stopped = [&] { return options.stop != nullptr && options.stop->load(std::memory_order_relaxed); };
  bool complete = true;
  FolderError failure;
  if (!currentFolder.empty()) {
    EnsureTrailingSeparator(currentFolder);
    WalkSettings settings;
    settings.subdirs = options.subdirs;
    settings.files = options.files;
    settings.threads = options.threads;
    settings.stop = options.stop;
    settings.songNames = &options.songNames;
    // Without a name reader the cache is withheld, since there would be no names to look up or
    // store.
    settings.namesCache = options.songNames ? options.namesCache.get() : nullptr;
    settings.identities = options.identities;
    settings.failure = &failure;
    RowTaker taker(rows, state, folderQueue, options);
    if (options.subdirs) {
      complete = ParallelWalk(currentFolder, folderQueue, settings, taker);
      // After a stop or failure the start folder's held files are dropped and never become rows.
      if (complete) {
        folderQueue.push_back(currentFolder);
        taker.TakeHeld();
      }
    } else {
      // Queued before the walk, so that its single progress report says 1 of 1.
      folderQueue.push_back(currentFolder);
      complete = ParallelWalk(currentFolder, folderQueue, settings, taker);
    }
  }

  // The cache hears true only when the walk went through whole, without a stop or failure.
  if (options.namesCache && options.songNames && !currentFolder.empty())
    options.namesCache->SearchEnded(complete && failure.error == 0 && !stopped());
  const bool found = state.foundAny;
  state.foundAny = false;
  folderQueue.clear();
  // A failed walk also returns false, so the failure is checked before the stop.
  if (failure.error != 0) {
    if (options.failure != nullptr) *options.failure = failure;
    return SearchResult::kFailed;
  }
  // A stop that arrives after the last folder still gives kStopped.
  if (!complete || stopped()) return SearchResult::kStopped;
  return found ? SearchResult::kFound : SearchResult::kNothingFound;
}

SearchResult SearchFolders(std::string& currentFolder, std::vector<std::string>& folderQueue, SongTable& table,
                           MainTableState& state, const SearchOptions& options) {
  TableRows rows(table);
  return SearchFolders(currentFolder, folderQueue, rows, state, options);
}

std::string SearchFailureText(const FolderError& failure) {
  std::string_view folder = failure.folder;
  // "/music/rock/" becomes "/music/rock", while the root "/" stays as it is.
  if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder) + ": " + std::strerror(failure.error);
}

bool SearchFolders(std::string& currentFolder, bool subdirs, std::vector<std::string>& folderQueue,
                   SongTable& table, MainTableState& state, const SearchProgressFn& progress) {
  SearchOptions options;
  options.subdirs = subdirs;
  options.progress = progress;
  // False also covers a failed search, which this form does not tell apart from an empty one.
  return SearchFolders(currentFolder, folderQueue, table, state, options) == SearchResult::kFound;
}

}  // namespace tunevault
