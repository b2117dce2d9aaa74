#include "cli/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compare/comparelists.h"
#include "listfile/atomicfile.h"
#include "listfile/ioerror.h"
#include "listfile/songlist.h"
#include "scan/megabytetext.h"
#include "scan/search.h"
#include "table/songrows.h"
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

// The search's rows, kept as compactly as the list allows.
class RowsOfList final : public SongRowSink {
 public:
  explicit RowsOfList(SongRows& rows) : rows_(rows) {}
  void AddRow(const FoundSong& song) override { rows_.Add(song.artist, song.song, song.bytes); }

 private:
  SongRows& rows_;
};

// A path as a line on a terminal shows it: bytes that would break the line
// or steer the terminal are written as \xNN.
std::string ShownPath(std::string_view path) {
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::string shown;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

// Says which folders could not be read: the first ones each on a line of its
// own, the rest as a count.
void ReportUnreadable(const std::vector<FolderError>& errors) {
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < errors.size() && i < kShown; ++i)
    Report("cannot read " + ShownPath(errors[i].folder) + ": " + std::strerror(errors[i].error));
  if (errors.size() > kShown) {
    const size_t more = errors.size() - kShown;
    Report(std::to_string(more) + (more == 1 ? " more folder" : " more folders") + " could not be read");
  }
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
  // The rows are kept compactly rather than in a table of strings: a million
  // songs then take little more memory than the list written from them.
  SongRows rows;
  RowsOfList sink(rows);
  MainTableState state;
  std::vector<std::string> folderQueue;
  std::vector<FolderError> unreadable;
  ProgressLine progress;
  SearchOptions search;
  search.subdirs = options.subdirs;
  search.progress = [&progress](const SearchProgress& p) { progress.Update(p); };
  search.folderErrors = &unreadable;
  for (const std::string& folder : options.folders) {
    std::string currentFolder = folder;
    if (SearchFolders(currentFolder, folderQueue, sink, state, search) == SearchResult::kFound)
      rows.Sort(options.sortColumn, options.inverted);
  }
  progress.Finish();
  ReportUnreadable(unreadable);

  // Save List, to the file or, formatted by the same code, to standard output.
  const Status status = options.output ? WriteSongList(*options.output, rows, options.tag, state.artistWidth)
                                       : StreamSongList(STDOUT_FILENO, rows, options.tag, state.artistWidth);
  if (!status.ok()) {
    Report(options.output ? *options.output + ": " + status.message : "standard output: " + status.message);
    return 1;
  }
  std::string skipped;
  if (!unreadable.empty())
    skipped = ", " + std::to_string(unreadable.size()) + (unreadable.size() == 1 ? " folder" : " folders") + " skipped";
  std::fprintf(stderr, "%d files, %s%s\n", state.songCount, MegabyteText(state.totalBytes).c_str(), skipped.c_str());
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
  for (const Side& side : sides) {
    if (!side.output) continue;
    SongTable table(2);
    const int k = PutEntries(side.left, table);
    auto file = std::make_unique<AtomicFile>(*side.output);
    int error = file->Open();
    if (error == 0) error = file->Append(CompareListText(table, k, side.width));
    if (error != 0) {
      Report(*side.output + ": " + IoErrorText(error));
      return 1;  // the temporary files go with `files`
    }
    files.push_back(std::move(file));
    targets.push_back(&*side.output);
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
