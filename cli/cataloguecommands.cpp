/*
 * Carries out the commands that work on the catalogue and gives back their exit status. Records
 * and tables go to standard output or a named file, while counts, notes and errors go to standard
 * error, so the output can be piped on. Find and doubles put the lists named by the user after the
 * catalogue's own in one SideLists: a position below catalogue.size() is a song of the catalogue,
 * a higher one an entry of a list. CatalogueRecords rests on that order to choose where a record's
 * fields come from. Give compares the catalogue with a friend's lists, plans the copies of what is
 * lacking and then makes them.
 */
#include "cli/cataloguecommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "base/shownmessage.h"
#include "base/userfolders.h"
#include "cache/scancache.h"
#include "catalogue/catalogue.h"
#include "catalogue/diskplace.h"
#include "catalogue/diskscan.h"
#include "catalogue/disktable.h"
#include "catalogue/givesongs.h"
#include "cli/output.h"
#include "compare/comparesummary.h"
#include "compare/doubles.h"
#include "compare/findsongs.h"
#include "compare/readsidelists.h"
#include "compare/sidecompare.h"
#include "scan/audiofiles.h"
#include "text/megabytetext.h"

namespace tunevault::cli {
namespace {

// Messages can hold labels and paths, so the whole text goes through ShownMessage before it is
// printed.
void Report(const std::string& message) {
  std::fprintf(stderr, "tunevault-cli: %s\n", ShownMessage(message).c_str());
}

std::string SongCount(int64_t count) { return std::to_string(count) + (count == 1 ? " song" : " songs"); }

// Reports its own failure, so a caller has only to choose the exit status: find returns 2, the
// others 1.
bool OpenCatalogue(Catalogue& catalogue) {
  if (const Status status = catalogue.Open(Catalogue::DefaultPath()); !status.ok()) {
    Report(status.message);
    return false;
  }
  return true;
}

// Says which folders a scan skipped, and a word on a damaged scan cache.
void ReportScan(const DiskScanOutcome& outcome) {
  // At most 20 folders are named and the rest counted: of 23, 20 get a line each and one more line
  // says that 3 more could not be read.
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < outcome.unreadable.size() && i < kShown; ++i) {
    std::string_view folder = outcome.unreadable[i].folder;
    // The closing slash is dropped for show, but the root folder "/" keeps its only character.
    if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    Report("cannot read " + std::string(folder) + ": " + std::strerror(outcome.unreadable[i].error));
  }
  if (outcome.unreadable.size() > kShown)
    Report(std::to_string(outcome.unreadable.size() - kShown) + " more folders could not be read");
  if (!outcome.cacheWarning.empty()) Report(outcome.cacheWarning);
}

// The root is the same DiskRoot() that listing and giving use to tell whether a disk is plugged
// in. Adding and rescanning both take their options from here, and so share one scan cache.
DiskScanOptions ScanOptionsHere() {
  DiskScanOptions options;
  options.root = DiskRoot();
  options.cachePath = ScanCache::DefaultPath();
  return options;
}

// tabSeparated matters for standard output alone. For a file, each step runs only if the one
// before gave 0, so text that could not be appended is not committed.
Status WriteTo(const std::optional<std::string>& output, const std::string& bytes, bool tabSeparated) {
  if (!output || *output == kStandardOutput) return WriteToStandardOutput(bytes, tabSeparated);
  AtomicFile file(*output);
  int error = file.Open();
  if (error == 0) error = file.Append(bytes);
  if (error == 0) error = file.Commit();
  return error == 0 ? Status{} : Status{*output + ": " + IoErrorText(error)};
}

// Returns 0 with disk filled in, or 1 with the reason already reported. A label that is not there
// comes back from FindDisk as an ok status with found false, so both have to be looked at.
int DiskByLabel(Catalogue& catalogue, const std::string& label, DiskFacts& disk) {
  bool found = false;
  if (const Status status = catalogue.FindDisk(label, disk, found); !status.ok()) {
    Report(status.message);
    return 1;
  }
  if (!found) {
    Report("no disk labelled '" + label + "' in the catalogue " + catalogue.Path());
    return 1;
  }
  return 0;
}

int RunExport(Catalogue& catalogue, const CatalogueOptions& options) {
  CatalogueSide side;
  if (const Status status = side.Open(catalogue); !status.ok()) {
    Report(status.message);
    return 1;
  }
  std::string text;
  // The pieces are gathered into one text because WriteTo takes it whole; returning 0 tells
  // WriteAll to go on.
  side.WriteAll(options.format, [&text](std::string_view bytes) {
    text.append(bytes);
    return 0;
  });
  if (const Status status = WriteTo(options.output, text, options.format == ExportFormat::kTsv); !status.ok()) {
    Report(status.message);
    return 1;
  }
  std::fprintf(stderr, "%s on %zu %s\n", SongCount(static_cast<int64_t>(side.size())).c_str(), side.Disks().size(),
               side.Disks().size() == 1 ? "disk" : "disks");
  return 0;
}

}  // namespace

// The catalogue file is a local here and is gone on return, so the side is read whole: with names
// alone, the records could not be fetched from it afterwards. Callers that want to fetch later use
// the other overload and keep the file themselves.
bool OpenCatalogueWithLists(CatalogueSide& catalogue, const std::vector<std::string>& more, SideLists& side) {
  Catalogue file;
  return OpenCatalogueWithLists(file, CatalogueSide::Reading::kWhole, catalogue, more, side);
}

bool OpenCatalogueWithLists(Catalogue& file, CatalogueSide::Reading reading, CatalogueSide& catalogue,
                            const std::vector<std::string>& more, SideLists& side) {
  if (!OpenCatalogue(file)) return false;
  if (const Status status = catalogue.Open(file, reading); !status.ok()) {
    Report(status.message);
    return false;
  }
  // A copy of the catalogue's lists, which must stay in front: with 100 songs in the catalogue and
  // a list of 10 after them, positions 0 to 99 are the catalogue's and 100 to 109 the list's.
  std::vector<NamedList> lists = catalogue.Side().Lists();
  if (!more.empty()) {
    SideLists read;
    std::string failed;
    if (const Status status = ReadSideLists(more, read, failed); !status.ok()) {
      Report(failed + ": " + status.message);
      return false;
    }
    for (const NamedList& list : read.Lists()) {
      // Lines that could not be used are only noted; the rest of the list still takes part.
      if (list.skippedLines > 0) Report(SkippedLinesNote(list.skippedLines, list.path));
      lists.push_back(list);
    }
  }
  // Set only once everything has been read, so a failure leaves the caller's side as it was.
  side = SideLists(std::move(lists));
  return true;
}

namespace {

// The records of `side` at `positions`, made as they are written: a song
// of the catalogue from its packed fields, a song of a list after it from
// its entry.
RecordSource CatalogueRecords(const CatalogueSide& catalogue, const SideLists& side,
                              const std::vector<size_t>& positions) {
  // The source holds references to all three arguments, so they must outlive it; both callers use
  // it up within the call that makes it.
  return {positions.size(), [&catalogue, &side, &positions](size_t begin, size_t end, const RecordFn& fn) {
            std::string path, audioFormat;
            for (size_t i = begin; i < end; ++i) {
              const size_t p = positions[i];
              // An entry of a list has no packed song behind it, so it gets its names and its
              // list's name, without the path, size and properties set below.
              if (p >= catalogue.size()) {
                const EntryView entry = side[p];
                SongRecord record = ListRecord(entry.artist, entry.song);
                record.list = side.ListNameAt(p);
                fn(record);
                continue;
              }
              // A side read for names alone needs Fetch for this position first, as
              // RunFindInCatalogue does.
              const PackedSong song = catalogue.SongAt(p);
              path = SongPath(catalogue.DiskAt(p), song);
              audioFormat = AudioFormatOf(path);
              const PropertiesView properties = song.properties;
              SongRecord record = ListRecord(song.artist, song.song);
              record.list = side.ListNameAt(p);
              record.bytes = song.identity.size;
              record.path = path;
              record.format = audioFormat;
              // Points at a local of this turn of the loop, so fn has to be done with the record
              // when it returns.
              record.properties = &properties;
              fn(record);
            }
          }};
}

}  // namespace

std::string CatalogueRecordsText(ExportFormat format, const CatalogueSide& catalogue, const SideLists& side,
                                 const std::vector<size_t>& positions) {
  std::string text;
  // The function that collects the text returns 0 each time, so another result comes from
  // WriteExport itself. There is no status to hand it back in, so it is thrown.
  if (WriteExport(format, CatalogueRecords(catalogue, side, positions), true, true, true, true,
                  [&text](std::string_view bytes) {
                    text.append(bytes);
                    return 0;
                  }) != 0)
    throw std::bad_alloc();
  return text;
}

Status WriteCatalogueRecords(ExportFormat format, const CatalogueSide& catalogue, const SideLists& side,
                             const std::vector<size_t>& positions) {
  // Piece by piece, each of whole records, as the whole text would be.
  Status failed;
  const int error = WriteExport(format, CatalogueRecords(catalogue, side, positions), true, true, true, true,
                                [&failed, format](std::string_view bytes) {
                                  // The real reason is kept in failed; the EIO returned next only
                                  // makes WriteExport end early.
                                  failed = WriteToStandardOutput(std::string(bytes), format == ExportFormat::kTsv);
                                  return failed.ok() ? 0 : EIO;
                                });
  // An error while failed is still ok did not come from writing a piece, so it gets a message of
  // its own.
  if (error != 0 && failed.ok()) failed = {"standard output: " + IoErrorText(error)};
  return failed;
}

// Returns 0 when songs were found, 1 when there were none and 2 for an error, so a script can tell
// nothing found from a failure.
int RunFindInCatalogue(const FindOptions& options) {
  Catalogue file;
  CatalogueSide catalogue;
  if (options.lists.empty()) {
    // Each song is looked at as its record is read, and only those found
    // are kept.
    if (!OpenCatalogue(file)) return 2;
    if (const Status status = catalogue.OpenFound(file, options.text); !status.ok()) {
      Report(status.message);
      return 2;
    }
    if (catalogue.size() == 0) return 1;
    // The side holds just the songs found, so all its positions are written: for 3 songs 0, 1 and
    // 2.
    std::vector<size_t> all(catalogue.size());
    for (size_t p = 0; p < all.size(); ++p) all[p] = p;
    if (const Status status = WriteCatalogueRecords(options.format, catalogue, catalogue.Side(), all); !status.ok()) {
      Report(status.message);
      return 2;
    }
    return 0;
  }
  // With lists after it: every song's names are read, and the records of
  // those found alone.
  SideLists side;
  if (!OpenCatalogueWithLists(file, CatalogueSide::Reading::kNames, catalogue, options.lists, side)) return 2;
  const std::vector<size_t> found = FindSongs(side, options.text);
  if (found.empty()) return 1;
  // found can also point into the lists, whose entries are in memory already; Fetch is given the
  // catalogue's positions alone. It has to come before the writing, which reads the packed songs.
  std::vector<size_t> ofCatalogue;
  for (const size_t p : found)
    if (p < catalogue.size()) ofCatalogue.push_back(p);
  if (const Status status = catalogue.Fetch(file, ofCatalogue); !status.ok()) {
    Report(status.message);
    return 2;
  }
  const Status status = WriteCatalogueRecords(options.format, catalogue, side, found);
  if (!status.ok()) {
    Report(status.message);
    return 2;
  }
  return 0;
}

// The catalogue and the lists are searched as one side. Unlike find, this returns 0 whether or not
// there are doubles; the summary on standard error tells.
int RunDoublesInCatalogue(const DoublesOptions& options) {
  CatalogueSide catalogue;
  SideLists side;
  if (!OpenCatalogueWithLists(catalogue, options.lists, side)) return 1;
  const Doubles doubles = FindDoubles(side, options.loose ? Matching::kLoose : Matching::kExact);
  const Status status = WriteToStandardOutput(CatalogueRecordsText(options.format, catalogue, side, doubles.positions),
                                              options.format == ExportFormat::kTsv);
  if (!status.ok()) {
    Report(status.message);
    return 1;
  }
  std::fprintf(stderr, "%s\n", DoublesSummary(doubles).c_str());
  return 0;
}

int RunCatalogue(const CatalogueOptions& options) {
  using Action = CatalogueOptions::Action;
  Catalogue catalogue;
  if (!OpenCatalogue(catalogue)) return 1;
  switch (options.action) {
    case Action::kList: {
      std::vector<DiskFacts> disks;
      if (const Status status = catalogue.Disks(disks); !status.ok()) {
        Report(status.message);
        return 1;
      }
      std::vector<DiskRow> rows;
      const std::string root = DiskRoot();
      for (DiskFacts& disk : disks) {
        // Asked before the next line moves disk away, since it needs the disk's facts whole.
        const bool mounted = IsPluggedIn(disk, root);
        rows.push_back({std::move(disk), mounted});
      }
      if (const Status status = WriteTo(std::nullopt, DiskTableText(options.format, rows),
                                        options.format == ExportFormat::kTsv);
          !status.ok()) {
        Report(status.message);
        return 1;
      }
      return 0;
    }
    case Action::kAdd: {
      DiskScanOutcome outcome;
      const Status status = AddFolderAsDisk(catalogue, options.folder, options.label, ScanOptionsHere(), outcome);
      // Told before the status is looked at, so skipped folders are named even when the scan
      // failed as a whole.
      ReportScan(outcome);
      if (!status.ok()) {
        Report(status.message);
        return 1;
      }
      const DiskFacts& disk = outcome.disk;
      std::fprintf(stderr, "added disk '%s': %s, %s\n", ShownMessage(disk.label).c_str(), SongCount(disk.songs).c_str(),
                   MegabyteText(disk.bytes).c_str());
      return 0;
    }
    case Action::kRescan: {
      // Keeps the facts from before the scan, while outcome.disk has the new ones; the closing
      // message shows both counts.
      DiskFacts disk;
      if (DiskByLabel(catalogue, options.label, disk) != 0) return 1;
      DiskScanOutcome outcome;
      const Status status = RescanDisk(catalogue, disk, ScanOptionsHere(), outcome);
      ReportScan(outcome);
      if (!status.ok()) {
        Report(status.message);
        return 1;
      }
      std::fprintf(stderr, "scanned disk '%s' again: %s, %s (it had %s)\n", ShownMessage(disk.label).c_str(),
                   SongCount(outcome.disk.songs).c_str(), MegabyteText(outcome.disk.bytes).c_str(),
                   SongCount(disk.songs).c_str());
      return 0;
    }
    case Action::kRemove: {
      DiskFacts disk;
      if (DiskByLabel(catalogue, options.label, disk) != 0) return 1;
      // The disk is removed by its id; the label and song count for the message come from the
      // facts read beforehand.
      if (const Status status = catalogue.RemoveDisk(disk.id); !status.ok()) {
        Report(status.message);
        return 1;
      }
      std::fprintf(stderr, "removed disk '%s' and its %s from the catalogue\n", ShownMessage(disk.label).c_str(),
                   SongCount(disk.songs).c_str());
      return 0;
    }
    case Action::kExport:
      return RunExport(catalogue, options);
  }
  // Each case above returns, so this is reached only by an action that none of them names.
  return 1;
}

int RunGive(const GiveOptions& options) {
  CatalogueSide catalogue;
  SideLists own, friends;
  // No lists are added, so a position in own is also one in the catalogue, which PlanGive and
  // GivePlaylist rely on.
  if (!OpenCatalogueWithLists(catalogue, {}, own)) return 1;
  std::string failed;
  if (const Status status = ReadSideLists(options.friends, friends, failed); !status.ok()) {
    Report(failed + ": " + status.message);
    return 1;
  }
  const SideCompareResult result = CompareSides(own, friends, options.loose ? Matching::kLoose : Matching::kExact);
  const std::vector<size_t> lacking = KeptPositions(own, result.ownLeft);
  const GivePlan plan = PlanGive(catalogue, lacking, options.to, DiskRoot());

  // This line is left open: the count of songs there already may follow, and the line break comes
  // after it.
  std::fprintf(stderr, "%s the friend lacks: %zu to copy (%s) to %s", SongCount(static_cast<int64_t>(lacking.size())).c_str(),
               plan.copies.size(), MegabyteText(plan.bytes).c_str(), ShownMessage(plan.folder).c_str());
  if (!plan.already.empty()) std::fprintf(stderr, ", %zu there already", plan.already.size());
  std::fputc('\n', stderr);
  if (const std::string unplugged = UnpluggedText(plan); !unplugged.empty()) Report(unplugged);

  // A playlist goes where it was asked to; a dry run without one prints it to standard output, and
  // a real copy without one writes none.
  if (options.playlist || options.dryRun) {
    const std::optional<std::string> where = options.playlist ? options.playlist : std::optional<std::string>{};
    if (const Status status = WriteTo(where, GivePlaylist(catalogue, plan), false); !status.ok()) {
      Report(status.message);
      return 1;
    }
  }
  // A dry run ends here, before any folder is made. Too little room is only reported, and the
  // status is still 0.
  if (options.dryRun) {
    if (!plan.Fits())
      Report(plan.folder + ": " + std::to_string(plan.needed) + " bytes would be needed and " +
             std::to_string(plan.free) + " are free");
    return 0;
  }
  if (plan.copies.empty()) return 0;
  if (const int error = MakeFolders(plan.folder); error != 0) {
    Report(plan.folder + ": " + IoErrorText(error));
    return 1;
  }
  GiveOutcome outcome;
  // With no stop flag and no progress function, the copy runs until it is done or fails.
  const Status status = CopySongs(plan, nullptr, nullptr, outcome);
  // Named before the status is looked at, so that they are told even when a later song ended the
  // copy.
  for (const std::string& skipped : outcome.skipped) Report(skipped);
  if (!status.ok()) {
    Report(status.message);
    return 1;
  }
  std::fprintf(stderr, "copied %s (%s) to %s\n", SongCount(static_cast<int64_t>(outcome.copied)).c_str(),
               MegabyteText(outcome.bytes).c_str(), ShownMessage(plan.folder).c_str());
  // A single skipped song makes the status 1, though the others were copied.
  return outcome.skipped.empty() ? 0 : 1;
}

}  // namespace tunevault::cli
