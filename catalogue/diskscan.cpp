/*
 * Scans a folder's songs into a SongPacker and writes them to the catalogue as a new disk or in
 * place of a disk's old songs. AddFolderAsDisk and RescanDisk share one path: look up the place,
 * refuse what can be refused early, run ScanDiskFolder, check its result with Scanned, and only
 * then write. SearchFolders drives the scan and hands each row to DiskSongs, which turns it into
 * packed fields. The catalogue is written in one call at the end, so each earlier return leaves it
 * as it was.
 */
#include "catalogue/diskscan.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/ioerror.h"
#include "cache/scancache.h"
#include "catalogue/diskplace.h"
#include "scan/songtagreader.h"

namespace tunevault {
namespace {

// Takes the rows of the search as songs of the disk, packed as they come.
class DiskSongs final : public SongRowSink {
 public:
  DiskSongs(const std::string& folder, SongPacker& songs) : prefix_(folder + "/"), songs_(songs) {}
  void AddRow(const FoundSong& found) override {
    // The path below the disk's folder (every folder the search reads
    // lies below it).
    std::string_view folder = found.folder;
    // For the disk folder "/mnt/a", a song "x.mp3" found in "/mnt/a/Abba/" is kept as
    // "Abba/x.mp3". Nothing is put between folder and name, so the folder has to come with its
    // trailing slash.
    if (folder.starts_with(prefix_)) folder.remove_prefix(prefix_.size());
    path_.assign(folder).append(found.name);
    // As a song list read back gives them: the artist with one space at its
    // end, the song without the space after the " - ".
    artist_.assign(WithoutEndSpaces(found.artist)).push_back(' ');
    std::string_view song = found.song;
    if (song.starts_with(' ')) song.remove_prefix(1);
    FileIdentity identity = found.identity != nullptr ? *found.identity : FileIdentity();
    // The size comes from the row even when no identity was given, because SongPacker adds up
    // identity.size for the disk's total.
    identity.size = found.bytes;
    songs_.Add(path_, artist_, WithoutEndSpaces(song), false, identity,
               found.properties != nullptr ? *found.properties : kNoProperties);
  }

 private:
  static std::string_view WithoutEndSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  }
  // A named object lets the choice in AddRow yield a reference either way, without copying the
  // properties.
  static inline const AudioProperties kNoProperties;

  std::string prefix_;
  SongPacker& songs_;
  // Reused from row to row for their capacity; SongPacker copies the bytes, so overwriting them is
  // harmless.
  std::string path_, artist_;
};

std::string FolderName(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  // "/mnt/music" gives "music"; "/" has nothing after its slash and stands for itself.
  return name.empty() ? folder : name;
}

std::string Songs(int64_t count) { return std::to_string(count) + (count == 1 ? " song" : " songs"); }

Status Scanned(SearchResult result, const FolderError& failure, const DiskScanOutcome& outcome,
               const std::string& nothingKept) {
  // Asked before the failure, so a scan that was stopped is reported as stopped. `nothingKept`
  // ends either message with what became of the catalogue.
  if (result == SearchResult::kStopped || outcome.stopped) return {"the scan was stopped; " + nothingKept};
  if (result == SearchResult::kFailed)
    return {"cannot read " + SearchFailureText(failure) + "; the scan could not go on and " + nothingKept};
  // kNothingFound passes as success here; the callers then refuse an empty SongPacker with a
  // message of their own.
  return {};
}

}  // namespace

std::string DiskFolderOf(const std::string& folder) {
  char resolved[PATH_MAX];
  std::string path = ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

SearchResult ScanDiskFolder(const std::string& folder, const DiskScanOptions& options, SongPacker& songs,
                            DiskScanOutcome& outcome, FolderError& failure) {
  SearchOptions search;
  search.subdirs = true;
  search.files = SongFiles::kAllAudio;
  // Built from the same file choice as the search, so the two agree on which files count as songs.
  search.songNames = SongTagReader(search.files);
  search.identities = true;
  search.stop = options.stop;
  search.progress = options.progress;
  search.folderErrors = &outcome.unreadable;
  search.failure = &failure;
  // Held here as well as by the search, since the warning is read from it after the search ends.
  std::shared_ptr<ScanCache> cache;
  if (!options.cachePath.empty()) {
    cache = std::make_shared<ScanCache>(options.cachePath, folder, true);
    search.namesCache = cache;
  }
  SongPacker found;
  DiskSongs sink(folder, found);
  MainTableState state;
  std::vector<std::string> queue;
  // The root already ends in a slash; any other folder needs one added.
  std::string current = folder == "/" ? "/" : folder + "/";
  const SearchResult result = SearchFolders(current, queue, sink, state, search);
  if (cache) outcome.cacheWarning = cache->Warning();
  if (result == SearchResult::kStopped) outcome.stopped = true;
  // Replaces what the caller passed whatever the result, so after a stop it may hold part of the
  // disk. Moving keeps the packer's views valid, as the blocks' buffers change owner and not
  // address.
  songs = std::move(found);
  return result;
}

Status AddFolderAsDisk(Catalogue& catalogue, const std::string& folder, const std::string& label,
                       const DiskScanOptions& options, DiskScanOutcome& outcome) {
  const std::string path = DiskFolderOf(folder);
  DiskPlace place;
  if (const int error = LookUpDiskPlace(path, options.root, place); error != 0)
    return {"'" + folder + "': " + (error == ENOTDIR ? std::string("not a folder") : IoErrorText(error))};
  DiskFacts disk;
  disk.folder = path;
  disk.uuidIsFolder = place.uuid.empty();
  disk.uuid = disk.uuidIsFolder ? path : place.uuid;
  disk.label = !label.empty() ? label : !place.label.empty() ? place.label : FolderName(path);
  std::vector<DiskFacts> disks;
  if (Status status = catalogue.Disks(disks); !status.ok()) return status;
  for (const DiskFacts& known : disks) {
    // Both must match: two folders of one file system, such as "/mnt/a/live" and "/mnt/a/studio",
    // share a UUID and may each be a disk.
    if (known.uuid == disk.uuid && known.folder == disk.folder)
      return {"'" + folder + "' is the disk '" + known.label + "' of the catalogue already; 'catalogue rescan " +
              known.label + "' scans it again"};
  }
  // A loop of its own after the first, so that adding a known disk again gets the hint to rescan
  // and not a complaint about its label.
  for (const DiskFacts& known : disks) {
    if (known.label == disk.label)
      return {"a disk labelled '" + disk.label + "' is in the catalogue already; give this one another with --label"};
  }
  SongPacker songs;
  FolderError failure;
  const SearchResult result = ScanDiskFolder(path, options, songs, outcome, failure);
  if (Status status = Scanned(result, failure, outcome, "nothing was added"); !status.ok()) return status;
  if (songs.empty()) return {"no song found in '" + folder + "'; nothing was added"};
  disk.capacity = place.capacity;
  disk.free = place.free;
  disk.scanned = static_cast<int64_t>(std::time(nullptr));
  disk.songs = static_cast<int64_t>(songs.size());
  disk.bytes = songs.Bytes();
  if (Status status = catalogue.AddDiskRecords(disk, songs.Records(Catalogue::kSongsPerRecord)); !status.ok()) return status;
  outcome.disk = disk;
  return {};
}

Status RescanDisk(Catalogue& catalogue, const DiskFacts& disk, const DiskScanOptions& options,
                  DiskScanOutcome& outcome) {
  const std::string kept = "the " + Songs(disk.songs) + " of disk '" + disk.label + "' are kept";
  DiskPlace place;
  // The lookup also fills `place`, which supplies the new sizes below or the UUID for the refusal.
  if (!IsPluggedIn(disk, options.root, &place)) {
    // Works out which refusal fits. The folder is looked at again because a failed lookup leaves
    // `place` empty, which alone would not tell a missing folder from one without a UUID.
    struct stat info{};
    if (::stat(disk.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return {"disk '" + disk.label + "' is not plugged in: " + disk.folder + " is not there; " + kept};
    if (!disk.uuidIsFolder && !place.uuid.empty())
      return {disk.folder + " holds another disk now (UUID " + place.uuid + ", not " + disk.uuid + "); " + kept};
    if (disk.uuidIsFolder && !place.uuid.empty())
      return {disk.folder + " holds another disk now (UUID " + place.uuid + "); " + kept};
    return {"disk '" + disk.label + "' is not plugged in: " + disk.folder + " is empty; " + kept};
  }
  SongPacker songs;
  FolderError failure;
  const SearchResult result = ScanDiskFolder(disk.folder, options, songs, outcome, failure);
  if (Status status = Scanned(result, failure, outcome, kept); !status.ok()) return status;
  if (songs.empty()) return {"no song found in " + disk.folder + "; " + kept};
  // Starts from the facts kept, so the id, label, UUID and folder carry over and only the sizes,
  // time and counts are new.
  DiskFacts updated = disk;
  updated.capacity = place.capacity;
  updated.free = place.free;
  updated.scanned = static_cast<int64_t>(std::time(nullptr));
  updated.songs = static_cast<int64_t>(songs.size());
  updated.bytes = songs.Bytes();
  if (Status status = catalogue.ReplaceSongRecords(updated, songs.Records(Catalogue::kSongsPerRecord)); !status.ok())
    return status;
  // Set only after the catalogue took the records, so the outcome does not show facts that were
  // not kept.
  outcome.disk = updated;
  return {};
}

}  // namespace tunevault
