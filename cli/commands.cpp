#include "cli/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "base/parallelparts.h"
#include "base/shownmessage.h"
#include "catalogue/givesongs.h"
#include "cli/cataloguecommands.h"
#include "cli/output.h"
#include "cli/pages.h"
#include "compare/bettercopies.h"
#include "compare/comparelists.h"
#include "compare/comparesummary.h"
#include "compare/doubles.h"
#include "compare/findinlists.h"
#include "compare/group.h"
#include "compare/grouprecords.h"
#include "page/grouppage.h"
#include "compare/readsidelists.h"
#include "compare/sidecompare.h"
#include "listfile/songlist.h"
#include "mainlist/mainlist.h"
#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "scan/nothingfound.h"
#include "text/loosekey.h"
#include "text/megabytetext.h"

namespace tunevault::cli {

namespace {

// Cut and escaped as the window shows it: a message may quote a name or a
// line of any length and any bytes.
void Report(const std::string& message) {
  std::fprintf(stderr, "tunevault-cli: %s\n", ShownMessage(message).c_str());
}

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

// A search that found nothing where another option would have found songs
// most likely wanted them: says so, as a hint, not as an error.
void NoteNothingFound(const std::string& folder, bool subdirs, bool allAudio) {
  const NothingFound why = WhyNothingFound(folder, subdirs, allAudio);
  const std::string holds = "'" + folder + (allAudio ? "' holds no audio file" : "' holds no .mp3 file");
  if (why.subfolders) Report(holds + " but has sub-folders; --subdirs would search them");
  if (why.otherAudio)
    Report(holds + (subdirs ? " in it or below it" : "") + " but audio files of other formats; --audio would list them");
}

// Says which folders could not be read: the first ones each on a line of its
// own, the rest as a count.
void ReportUnreadable(const std::vector<FolderError>& errors) {
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < errors.size() && i < kShown; ++i) {
    std::string_view folder = errors[i].folder;
    if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    Report("cannot read " + std::string(folder) + ": " + std::strerror(errors[i].error));
  }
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

  // The main window's list, and one press of "Search" per folder, each that
  // found a file followed by the sort, as in the window. The rows are kept
  // compactly rather than as a table of strings, so that a million songs
  // take little more memory than the list written from them; the exports
  // also keep each file's folder and name.
  MainList list(options.format ? MainList::RowForm::kCompactWithFiles : MainList::RowForm::kCompact);
  std::vector<FolderError> unreadable;
  ProgressLine progress;
  ListSearch how;
  how.subdirs = options.subdirs;
  how.allAudio = options.allAudio;
  how.namesFromTags = options.namesFromTags;
  how.order = {options.sortColumn, options.inverted};
  how.progress = [&progress](const SearchProgress& p) { progress.Update(p); };
  how.folderErrors = &unreadable;
  size_t notFiles = 0;
  how.notFiles = &notFiles;
  for (const std::string& folder : options.folders) {
    const SearchResult result = list.Search(folder, how);
    if (const std::string warning = list.CacheWarning(); !warning.empty()) Report(warning);
    if (result == SearchResult::kFailed) {
      // A list short of what a resource limit kept from it is no list.
      progress.Finish();
      Report("cannot read " + SearchFailureText(list.Failure()) +
             "; the search could not go on and nothing was written");
      return 1;
    }
    if (result == SearchResult::kNothingFound) {
      progress.Finish();  // the note takes a line of its own
      NoteNothingFound(folder, options.subdirs, options.allAudio);
    }
  }
  progress.Finish();
  ReportUnreadable(unreadable);
  if (notFiles > 0)
    Report(notFiles == 1 ? "1 entry named like a song was passed over: it is no file (a FIFO, a device, a socket or "
                           "a link that leads to no file)"
                         : std::to_string(notFiles) +
                               " entries named like songs were passed over: they are no files (FIFOs, devices, "
                               "sockets or links that lead to no file)");

  const Status status = WriteScanOutput(options, list);
  if (!status.ok()) {
    Report(status.message);
    return 1;
  }
  std::string skipped;
  if (!unreadable.empty())
    skipped = ", " + std::to_string(unreadable.size()) + (unreadable.size() == 1 ? " folder" : " folders") + " skipped";
  std::fprintf(stderr, "%d files, %s%s\n", list.SongCount(), MegabyteText(list.TotalBytes()).c_str(), skipped.c_str());
  return 0;
}

namespace {

// Says on standard error how many lines of the side's plain lists were
// skipped as no songs.
void ReportSkipped(const SideLists& side) {
  for (const NamedList& list : side.Lists())
    if (list.skippedLines > 0) Report(SkippedLinesNote(list.skippedLines, list.path));
}

// Opens the lists as one side, saying on standard error which failed, or
// how many lines of a plain list were skipped as no songs.
bool OpenLists(const std::vector<std::string>& paths, SideLists& side) {
  std::string failed;
  if (const Status status = ReadSideLists(paths, side, failed); !status.ok()) {
    Report(failed + ": " + status.message);
    return false;
  }
  ReportSkipped(side);
  return true;
}

// What a compare writes, planned before any of it is: each file, and the one
// text (if any) that goes to standard output.
struct CompareOutputs {
  // One file: its target and what goes into it, either its bytes whole or,
  // for a side in the list form, the entries left, written as they are cut
  // (such a list can be many times longer than the list read: a list of
  // empty lines is padded).
  struct File {
    std::string path;
    std::string bytes;
    std::optional<EntryList> entries;
    int32_t width = 0;
  };
  std::vector<File> files;  // the own side, the friend's side, the pairs
  std::optional<std::string> toStandardOutput;
  bool standardOutputIsTsv = false;
};

// The own side's outputs, then the friend's, then the pairs, as the options
// ask for them; the bytes are those the Save buttons write.
CompareOutputs PlanCompareOutputs(const CompareOptions& options, const SideLists& own, const SideLists& friends,
                                  const SideCompareResult& result, const CatalogueSide* catalogue,
                                  const BetterCopies* better) {
  // Each side is saved with the width of the lists opened on that side.
  struct Side {
    const std::optional<std::string>& output;
    const SideLists& left;
    int32_t width;
  };
  const Side sides[] = {{options.ownOutput, result.ownLeft, own.Width()},
                        {options.friendOutput, result.friendLeft, friends.Width()}};
  CompareOutputs outputs;
  // The pairs are tsv whatever --format says of the sides.
  outputs.standardOutputIsTsv = options.format == ExportFormat::kTsv;
  for (const Side& side : sides) {
    if (!side.output) continue;
    // The catalogue's records also say where each song's file is.
    std::optional<std::string> records;
    if (catalogue != nullptr && options.format && &side == &sides[0])
      records = CatalogueRecordsText(*options.format, *catalogue, own, KeptPositions(own, result.ownLeft));
    if (records && IsStandardOutput(*side.output))
      outputs.toStandardOutput = std::move(records);
    else if (records)
      outputs.files.push_back({*side.output, std::move(*records), {}, 0});
    else if (IsStandardOutput(*side.output))
      outputs.toStandardOutput = CompareSideText(options, side.left, side.width);
    else if (!options.format && side.left.ListCount() < 2)
      outputs.files.push_back({*side.output, {}, side.left.Union(), side.width});
    else
      outputs.files.push_back({*side.output, CompareSideText(options, side.left, side.width), {}, 0});
  }
  // The pairs and the better copies are tsv whatever --format says of the
  // sides.
  const auto tsvTo = [&outputs](const std::string& output, std::string text) {
    if (IsStandardOutput(output)) {
      outputs.toStandardOutput = std::move(text);
      outputs.standardOutputIsTsv = true;
    } else {
      outputs.files.push_back({output, std::move(text), {}, 0});
    }
  };
  if (options.pairs) tsvTo(*options.pairs, LoosePairsText(own, friends, result.loosePairs));
  if (better != nullptr && options.better) tsvTo(*options.better, BetterCopiesText(own, friends, *better));
  return outputs;
}

// Writes every file in full and flushes it to the disk before any replaces
// its target, so that a failure while writing any leaves every target as it
// was. Standard output comes after the files are written but before they
// replace their targets, so that a failure there changes no file; a reader
// that goes away early makes it fail rather than end the program. Says on
// standard error what failed.
bool WriteCompareOutputs(const CompareOutputs& outputs) {
  std::vector<FileText> files;
  files.reserve(outputs.files.size());
  for (const CompareOutputs::File& file : outputs.files) {
    if (!file.entries) {
      files.push_back({file.path, file.bytes});
      continue;
    }
    files.push_back({file.path, {}, [&file](AtomicFile& target) {
                       return AppendCompareList(target, *file.entries, file.width);
                     }});
  }
  Status standardOutput;
  const auto writeStandardOutput = [&]() -> int {
    if (!outputs.toStandardOutput) return 0;
    if (!files.empty()) std::signal(SIGPIPE, SIG_IGN);
    standardOutput = WriteToStandardOutput(*outputs.toStandardOutput, outputs.standardOutputIsTsv);
    return standardOutput.ok() ? 0 : -1;
  };
  size_t failed = 0;
  if (const int error = WriteFilesTogether(files, failed, writeStandardOutput); error != 0) {
    Report(failed < files.size() ? files[failed].path + ": " + IoErrorText(error) : standardOutput.message);
    return false;
  }
  return true;
}

}  // namespace

int RunCompare(const CompareOptions& options) {
  // A loose compare's spelling of Latin letters is asked of ICU while the
  // lists are read.
  std::jthread prepareLoose;
  if (options.loose) {
    try {
      prepareLoose = std::jthread(PrepareLooseKeys);
    } catch (const std::system_error&) {
      // The first key that needs it asks for it.
    }
  }
  // The two open buttons: each side's lists are read whole before anything
  // else.
  SideLists own, friends;
  std::vector<std::string> ownLists{options.own}, friendLists{options.friends};
  ownLists.insert(ownLists.end(), options.moreOwn.begin(), options.moreOwn.end());
  friendLists.insert(friendLists.end(), options.moreFriends.begin(), options.moreFriends.end());
  // With the catalogue, the own side is every disk of it, then the --own
  // lists.
  CatalogueSide catalogue;
  if (options.catalogue && !OpenCatalogueWithLists(catalogue, options.moreOwn, own)) return 1;
  for (auto [paths, side] : {std::pair{&ownLists, &own}, std::pair{&friendLists, &friends}}) {
    if (options.catalogue && side == &own) continue;
    if (!OpenLists(*paths, *side)) return 1;
  }

  // "Compare lists", then each side's Save; each side's grid then holds what
  // is left in rows 1..k.
  const SideCompareResult result =
      CompareSides(own, friends, options.loose ? Matching::kLoose : Matching::kExact, options.pairs.has_value());
  if (options.html) {
    if (const Status status = WritePage(options.output, ComparePage(result)); !status.ok()) {
      Report(status.message);
      return 1;
    }
  }
  std::optional<BetterCopies> better;
  if (options.better) better = FindBetterCopies(own, friends, options.loose ? Matching::kLoose : Matching::kExact);
  if (!options.html &&
      !WriteCompareOutputs(PlanCompareOutputs(options, own, friends, result, options.catalogue ? &catalogue : nullptr,
                                              better ? &*better : nullptr))) {
    return 1;
  }
  // With --better, how many copies were better and how many songs could
  // not be judged, every time.
  std::string summary = CompareSummary(result.counts);
  if (better) {
    const size_t count = better->copies.size();
    summary += ", " + std::to_string(count) + (count == 1 ? " better copy" : " better copies") + ", " +
               std::to_string(better->notJudged) + " not judged";
  }
  std::fprintf(stderr, "%s\n", summary.c_str());
  return 0;
}

int RunFind(const FindOptions& options) {
  // As grep does: nothing found is said by the exit status 1 alone, so
  // trouble (a list that cannot be read, output that cannot be written)
  // says 2.
  constexpr int kTrouble = 2;
  // Each list is looked through as it is read, and only what is found is
  // kept.
  SideLists lists;
  std::string failed;
  if (const Status status = FindInLists(options.lists, options.text, lists, failed); !status.ok()) {
    Report(failed + ": " + status.message);
    return kTrouble;
  }
  ReportSkipped(lists);
  if (lists.empty()) return 1;
  std::vector<size_t> found(lists.size());
  std::iota(found.begin(), found.end(), size_t{0});
  // The records go out as they are made.
  const Status status =
      options.html ? WritePage(std::nullopt, {"Songs holding \u201C" + options.text + "\u201D",
                                              std::to_string(found.size()) + (found.size() == 1 ? " song found" : " songs found"),
                                              {{"", ListedText(options.format, lists, found)}}})
                   : WriteListedRecords(options.format, lists, found);
  if (!status.ok()) {
    Report(status.message);
    return kTrouble;
  }
  return 0;
}

int RunDoubles(const DoublesOptions& options) {
  SideLists lists;
  if (!OpenLists(options.lists, lists)) return 1;
  const Doubles doubles = FindDoubles(lists, options.loose ? Matching::kLoose : Matching::kExact);
  // Written as they are made: the records of millions of doubles are
  // never held whole; a page needs them all.
  const Status status =
      options.html
          ? WritePage(std::nullopt, {"Songs held more than once", DoublesSummary(doubles),
                                     {{"", ListedText(options.format, lists, doubles.positions)}}})
          : WriteListedRecords(options.format, lists, doubles.positions);
  if (!status.ok()) {
    Report(status.message);
    return 1;
  }
  std::fprintf(stderr, "%s\n", DoublesSummary(doubles).c_str());
  return 0;
}

int RunGroup(const GroupOptions& options) {
  std::jthread prepareLoose;
  if (options.loose) {
    try {
      prepareLoose = std::jthread(PrepareLooseKeys);
    } catch (const std::system_error&) {
      // The first key that needs it asks for it.
    }
  }
  // Several people's lists are read at once; what went wrong is said in
  // the people's order.
  std::vector<GroupPerson> people(options.people.size());
  std::vector<Status> statuses(people.size());
  std::vector<std::string> failed(people.size());
  std::atomic<size_t> next{0};
  RunParts(static_cast<int>(std::min<size_t>(people.size(), 8)), [&](int) {
    for (size_t p; (p = next.fetch_add(1)) < people.size();)
      statuses[p] = ReadSideLists(options.people[p].lists, people[p].lists, failed[p]);
  });
  for (size_t p = 0; p < people.size(); ++p) {
    if (!statuses[p].ok()) {
      Report(failed[p] + ": " + statuses[p].message);
      return 1;
    }
    ReportSkipped(people[p].lists);
    people[p].name = options.people[p].name ? *options.people[p].name : people[p].lists.Lists().front().name;
  }
  const SongGroup group = GroupSongs(people, options.loose ? Matching::kLoose : Matching::kExact);
  const GroupRecordTable records = GroupRecords(group, people, options.lacking ? std::optional<uint32_t>(0) : std::nullopt);
  const std::optional<uint32_t> lacking = options.lacking ? std::optional<uint32_t>(0) : std::nullopt;
  const std::string summary = GroupNote(people, group, records, lacking);
  const Status status =
      options.html ? WritePage(options.output, GroupPage(people, records, lacking, summary))
                   : WriteMadeText(
                         options.output,
                         [&](const TextWrite& write) {
                           return WriteTableExport(options.format, records.columns, records.rows, write);
                         },
                         options.format == ExportFormat::kTsv);
  if (!status.ok()) {
    Report(status.message);
    return 1;
  }
  std::fprintf(stderr, "%s\n", ShownMessage(summary).c_str());
  return 0;
}

}  // namespace tunevault::cli
