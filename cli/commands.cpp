#include "cli/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/output.h"
#include "compare/comparelists.h"
#include "listfile/atomicfile.h"
#include "listfile/ioerror.h"
#include "listfile/songlist.h"
#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "scan/megabytetext.h"
#include "scan/search.h"
#include "table/songtable.h"
#include "table/sortsongs.h"
#include "table/tablestate.h"

namespace tunevault::cli {

namespace {

void Report(const std::string& message) { std::fprintf(stderr, "tunevault-cli: %s\n", message.c_str()); }

// A line on standard error that follows a long search, rewritten in place. It
// shows only on a terminal, only once the search has run for a moment, and at
// most ten times a second; Finish() wipes it before the summary is written.
class ProgressLine {
 public:
  ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

  void Update(const SearchProgress& progress) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::milliseconds(500) || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\r\033[K%zu of %zu folders, %d files, %s", progress.foldersListed, progress.foldersKnown,
                 progress.songCount, MegabyteText(progress.totalBytes).c_str());
    std::fflush(stderr);
    shown_ = true;
  }

  void Finish() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_{};
};

// A search without sub-folders that found nothing in a folder that has some
// most likely wanted them: says so, as a hint, not as an error.
void NoteSubfolders(const std::string& folder) {
  std::string path = folder;
  EnsureTrailingSeparator(path);
  std::vector<std::string> subfolders;
  if (ScanFolder(path, &subfolders, nullptr) && !subfolders.empty())
    Report("'" + folder + "' holds no .mp3 file but has sub-folders; --subdirs would search them");
}

}  // namespace

int RunScan(const ScanOptions& options) {
  // The window only offers folders that exist; here a mistyped folder would
  // give an empty list without a word, so every folder is checked first.
  for (const std::string& folder : options.folders) {
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0) {
      Report("'" + folder + "': " + IoErrorText(errno));
      return 1;
    }
    if (!S_ISDIR(info.st_mode)) {
      Report("'" + folder + "' is not a folder");
      return 1;
    }
  }

  // The main window's table and counters, and one press of "Search" per
  // folder, each that found a file followed by the sort, as in the window.
  SongTable table(ScanTableColumns(options));
  MainTableState state;
  std::vector<std::string> folderQueue;
  ProgressLine progress;
  for (const std::string& folder : options.folders) {
    std::string currentFolder = folder;
    const bool found = SearchFolders(currentFolder, options.subdirs, folderQueue, table, state,
                                     [&progress](const SearchProgress& p) { progress.Update(p); });
    if (found) {
      SortSongRows(table, state.songCount, options.sortColumn, options.inverted);
    } else if (!options.subdirs) {
      progress.Finish();  // the note takes a line of its own
      NoteSubfolders(folder);
    }
  }
  progress.Finish();

  const Status status = WriteScanOutput(options, table, state);
  if (!status.ok()) {
    Report(status.message);
    return 1;
  }
  std::fprintf(stderr, "%d files, %s\n", state.songCount, MegabyteText(state.totalBytes).c_str());
  return 0;
}

int RunCompare(const CompareOptions& options) {
  // The two open buttons: each list is read whole before anything else.
  SongList own, friends;
  for (auto [path, list] : {std::pair{&options.own, &own}, std::pair{&options.friends, &friends}}) {
    const Status status = ReadSongList(*path, *list);
    if (!status.ok()) {
      Report(*path + ": " + status.message);
      return 1;
    }
  }

  // "Compare lists", then each side's Save with the width of the list opened
  // on that side; each side's grid then holds what is left in rows 1..k.
  CompareResult result = CompareLists(own.entries, friends.entries);
  struct Side {
    const std::optional<std::string>& output;
    std::vector<SongEntry>& left;
    int32_t width;
  };
  const Side sides[] = {{options.ownOutput, result.ownLeft, own.width},
                        {options.friendOutput, result.friendLeft, friends.width}};
  // Both sides are written in full to temporary files beside their targets
  // before either replaces its target, so a failure while writing either
  // leaves both targets as they were. The bytes are those the Save button
  // writes, put through the same atomic file.
  std::vector<std::unique_ptr<AtomicFile>> files;
  std::vector<const std::string*> targets;
  std::optional<std::string> toStandardOutput;
  for (const Side& side : sides) {
    if (!side.output) continue;
    SongTable table(2);
    const int k = PutEntries(side.left, table);
    std::string bytes = CompareSideText(options, table, k, side.width);
    if (IsStandardOutput(*side.output)) {
      toStandardOutput = std::move(bytes);
      continue;
    }
    auto file = std::make_unique<AtomicFile>(*side.output);
    int error = file->Open();
    if (error == 0) error = file->Append(bytes);
    if (error != 0) {
      Report(*side.output + ": " + IoErrorText(error));
      return 1;  // the temporary files go with `files`
    }
    files.push_back(std::move(file));
    targets.push_back(&*side.output);
  }
  // Standard output comes after the files are written but before they
  // replace their targets, so that a failure there changes no file; a reader
  // that goes away early makes it fail rather than end the program with the
  // temporary files left behind.
  if (toStandardOutput) {
    if (!files.empty()) std::signal(SIGPIPE, SIG_IGN);
    if (const Status status = WriteToStandardOutput(*toStandardOutput); !status.ok()) {
      Report(status.message);
      return 1;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (const int error = files[i]->Commit(); error != 0) {
      Report(*targets[i] + ": " + IoErrorText(error));
      return 1;
    }
  }
  std::fprintf(stderr, "own: %zu left, friend: %zu left\n", result.ownLeft.size(), result.friendLeft.size());
  return 0;
}

}  // namespace tunevault::cli
