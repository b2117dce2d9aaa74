#include "cache/scancache.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "base/packedbytes.h"
#include "base/userfolders.h"
#include "scan/absolutepath.h"
#include "scan/folderreader.h"

namespace tunevault {
namespace {

// The layout of the file's records; a file of another layout is made anew.
constexpr int kLayout = 2;
constexpr int kWaitMs = 2000;
constexpr int64_t kSecondNs = 1000000000;
// The limit on open files below which no cache is used, and the most
// connections that read folders at once.
constexpr rlim_t kLeastOpenFiles = 256;
constexpr size_t kMostReaders = 4;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * kSecondNs + now.tv_nsec;
}

// File systems whose change time does not follow every write, or whose
// times come from another machine.
bool ChangeTimeFollowsWrites(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x4d44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x65735546:  // FUSE (NTFS-3g and others)
    case 0x5346544e:  // NTFS
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x01021997:  // 9P
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string ScanCache::DefaultPath() {
  const std::string folder = UserCacheFolder();
  return folder.empty() ? std::string() : folder + "/scan-cache.sqlite";
}

struct ScanCache::Reader {
  SqliteFile file;
  std::unique_ptr<SqliteStatement> select;
};

ScanCache::ScanCache(const std::string& path, std::string startFolder, bool subdirs)
    : path_(path), start_(std::move(startFolder)), subdirs_(subdirs), startedNs_(NowNs()) {
  if (!start_.empty() && start_.back() != '/') start_.push_back('/');
  // The search names its folders from the start folder as it was given;
  // the file keeps them absolute, whatever the working folder.
  key_ = start_.starts_with('/') ? start_ : AbsolutePath(start_, WorkingDirectory());
  if (key_.empty() || key_.back() != '/') key_.push_back('/');
  // The file takes descriptors of its own, which a search under a low
  // limit on open files needs for its folders: there, no cache is used.
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < kLeastOpenFiles) path_.clear();
  if (!path_.empty()) usable_ = OpenFile(true);
}

ScanCache::~ScanCache() = default;

bool ScanCache::OpenFile(bool create) {
  if (create) {
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(path_.substr(0, slash));
  }
  if (file_.Open(path_, create, false, kWaitMs) != SQLITE_OK &&
      file_.Open(path_, false, true, kWaitMs) != SQLITE_OK)
    return false;
  file_.Exec("PRAGMA synchronous=NORMAL");
  SqliteStatement layout(file_, "PRAGMA user_version");
  int result = layout.Prepared();
  if (result == SQLITE_OK) result = layout.Step();
  if (IsDamage(result)) {
    damaged_ = true;
    return false;
  }
  if (result != SQLITE_ROW) return false;
  const int64_t version = layout.Int(0);
  layout.Reset();
  if (version == kLayout) return true;
  // A new file, or one of another layout: made anew (a read-only one stays
  // of no use).
  file_.Exec("PRAGMA journal_mode=WAL");
  result = file_.Exec(
      "BEGIN IMMEDIATE;"
      "DROP TABLE IF EXISTS folders;"
      "CREATE TABLE folders(path BLOB NOT NULL UNIQUE, record BLOB NOT NULL);"
      "PRAGMA user_version=2;"
      "COMMIT;");
  if (IsDamage(result)) damaged_ = true;
  if (result != SQLITE_OK) {
    file_.Exec("ROLLBACK");
    return false;
  }
  return true;
}

void ScanCache::Look(Folder& folder, const std::string& key) {
  folder.looked = true;
  if (!usable_ || damaged_) return;
  std::unique_ptr<Reader> reader;
  {
    std::unique_lock lock(mutex_);
    readerFree_.wait(lock, [this] { return !readers_.empty() || readerCount_ < kMostReaders; });
    if (!readers_.empty()) {
      reader = std::move(readers_.back());
      readers_.pop_back();
    } else {
      ++readerCount_;
    }
  }
  const auto giveBack = [this, &reader] {
    std::lock_guard lock(mutex_);
    if (reader)
      readers_.push_back(std::move(reader));
    else
      --readerCount_;
    readerFree_.notify_one();
  };
  if (!reader) {
    reader = std::make_unique<Reader>();
    if (reader->file.Open(path_, false, true, kWaitMs) != SQLITE_OK) {
      reader.reset();
      giveBack();
      return;
    }
    reader->file.Exec("PRAGMA mmap_size=1073741824");
    reader->select = std::make_unique<SqliteStatement>(reader->file, "SELECT record FROM folders WHERE path = ?1");
  }
  int result = reader->select->Prepared();
  if (result == SQLITE_OK) {
    reader->select->Bind(1, key);
    result = reader->select->Step();
    if (result == SQLITE_ROW) {
      folder.record = reader->select->Blob(0);
      folder.held = true;
    }
    reader->select->Reset();
  }
  if (IsDamage(result)) damaged_ = true;
  if (folder.held && !Parse(folder)) folder.held = false;
  giveBack();
}

bool ScanCache::Parse(Folder& folder) {
  const std::string_view record = folder.record;
  if (record.size() < 4) {
    damaged_ = true;
    return false;
  }
  const std::string_view body = record.substr(0, record.size() - 4);
  uint32_t sum = 0;
  for (int k = 3; k >= 0; --k) sum = (sum << 8) | static_cast<unsigned char>(record[body.size() + static_cast<size_t>(k)]);
  if (sum != Checksum(body)) {
    damaged_ = true;
    return false;
  }
  PackedReader in(body);
  const uint64_t count = in.Number();
  if (count > body.size()) {
    damaged_ = true;
    return false;
  }
  folder.entries.resize(count);
  bool sorted = true;
  for (KnownEntry& entry : folder.entries) {
    entry.name = in.Text();
    entry.identity.device = in.Number();
    entry.identity.inode = in.Number();
    entry.identity.size = in.Signed();
    entry.identity.modifiedNs = in.Signed();
    entry.identity.changedNs = in.Signed();
    entry.named = in.Number() != 0;
    entry.artist = in.Text();
    entry.song = in.Text();
    AudioProperties& p = entry.properties;
    p.codec = static_cast<AudioCodec>(std::min<uint64_t>(in.Number(), 255));
    p.lossless = in.Number() != 0;
    p.bitrate = static_cast<uint32_t>(std::min<uint64_t>(in.Number(), UINT32_MAX));
    p.sampleRate = static_cast<uint32_t>(std::min<uint64_t>(in.Number(), UINT32_MAX));
    p.bits = static_cast<uint8_t>(std::min<uint64_t>(in.Number(), 255));
    p.durationMs = in.Signed();
    p.track = static_cast<uint32_t>(std::min<uint64_t>(in.Number(), UINT32_MAX));
    entry.album = in.Text();
    entry.problem = in.Text();
    if (&entry != folder.entries.data() && !((&entry - 1)->name < entry.name)) sorted = false;
  }
  // Records are written sorted by name, each name once.
  if (in.Bad() || !in.AtEnd() || !sorted) {
    damaged_ = true;
    folder.entries.clear();
    return false;
  }
  folder.hit.assign(folder.entries.size(), false);
  return true;
}

bool ScanCache::TooRecent(const FileIdentity& identity) const {
  // A write in the same tick of the file system's clock as the change kept
  // would leave the change time as it is.
  const bool wholeSeconds = identity.modifiedNs % kSecondNs == 0 && identity.changedNs % kSecondNs == 0;
  const int64_t margin = wholeSeconds ? 2 * kSecondNs : kSecondNs / 10;
  return identity.changedNs >= startedNs_ - margin;
}

bool ScanCache::Trusted(Folder& folder, std::string_view path) {
  if (folder.trusted < 0) {
    struct statfs info{};
    const std::string folderPath(path);
    folder.trusted = ::statfs(folderPath.c_str(), &info) == 0 && ChangeTimeFollowsWrites(info.f_type) ? 1 : 0;
  }
  return folder.trusted == 1;
}

std::string ScanCache::Key(std::string_view folder) const {
  if (!folder.starts_with(start_)) return std::string(folder);
  std::string key = key_;
  key.append(folder.substr(start_.size()));
  return key;
}

ScanCache::Folder& ScanCache::FolderOf(std::string_view folder, std::unique_lock<std::mutex>& lock) {
  // A thread looks up the files of one folder after another.
  thread_local const ScanCache* lastCache = nullptr;
  thread_local std::string lastFolder;
  thread_local Folder* lastKnown = nullptr;
  if (lastCache == this && lastFolder == folder) {
    lock = std::unique_lock(lastKnown->mutex);
    return *lastKnown;
  }
  std::string key = Key(folder);
  Folder* known;
  {
    std::lock_guard mapLock(mutex_);
    std::unique_ptr<Folder>& slot = folders_[key];
    if (!slot) slot = std::make_unique<Folder>();
    known = slot.get();
  }
  lock = std::unique_lock(known->mutex);
  if (!known->looked) Look(*known, key);
  lastCache = this;
  lastFolder.assign(folder);
  lastKnown = known;
  return *known;
}

bool ScanCache::Find(std::string_view folder, std::string_view name, const FileIdentity& identity,
                     CachedNames& names) {
  if (!usable_ || damaged_) return false;
  std::unique_lock<std::mutex> lock;
  Folder* known = &FolderOf(folder, lock);
  if (!known->held || damaged_ || !Trusted(*known, folder)) return false;
  const auto at = std::lower_bound(known->entries.begin(), known->entries.end(), name,
                                   [](const KnownEntry& e, std::string_view n) { return e.name < n; });
  if (at == known->entries.end() || at->name != name || !(at->identity == identity)) return false;
  names.named = at->named;
  names.artist.assign(at->artist);
  names.song.assign(at->song);
  names.properties = at->properties;
  names.properties.album.assign(at->album);
  names.properties.problem.assign(at->problem);
  known->hit[static_cast<size_t>(at - known->entries.begin())] = true;
  ++found_;
  return true;
}

void ScanCache::Keep(std::string_view folder, std::string_view name, const FileIdentity& identity,
                     const CachedNames& names) {
  // A cache found damaged keeps what is read, for the file made anew.
  if (path_.empty() || TooRecent(identity)) return;
  std::unique_lock<std::mutex> lock;
  Folder* known = &FolderOf(folder, lock);
  if (!Trusted(*known, folder)) return;
  known->kept.push_back({std::string(name), identity, names});
  ++kept_;
}

std::string ScanCache::RecordOf(const Folder& folder) {
  std::vector<KnownEntry> entries;
  for (size_t i = 0; i < folder.entries.size(); ++i)
    if (folder.hit[i]) entries.push_back(folder.entries[i]);
  for (const Entry& entry : folder.kept)
    entries.push_back({entry.name, entry.names.artist, entry.names.song, entry.identity, entry.names.named,
                       entry.names.properties, entry.names.properties.album, entry.names.properties.problem});
  std::sort(entries.begin(), entries.end(), [](const KnownEntry& a, const KnownEntry& b) { return a.name < b.name; });
  // A name met twice (a search that was stopped and read part of a folder
  // once more) is kept once.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const KnownEntry& a, const KnownEntry& b) { return a.name == b.name; }),
                entries.end());
  PackedWriter out;
  out.Number(entries.size());
  for (const KnownEntry& entry : entries) {
    out.Text(entry.name);
    out.Number(entry.identity.device);
    out.Number(entry.identity.inode);
    out.Signed(entry.identity.size);
    out.Signed(entry.identity.modifiedNs);
    out.Signed(entry.identity.changedNs);
    out.Number(entry.named ? 1 : 0);
    out.Text(entry.artist);
    out.Text(entry.song);
    const AudioProperties& p = entry.properties;
    out.Number(static_cast<uint64_t>(p.codec));
    out.Number(p.lossless ? 1 : 0);
    out.Number(p.bitrate);
    out.Number(p.sampleRate);
    out.Number(p.bits);
    out.Signed(p.durationMs);
    out.Number(p.track);
    out.Text(entry.album);
    out.Text(entry.problem);
  }
  std::string& bytes = out.Bytes();
  const uint32_t sum = Checksum(bytes);
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((sum >> (8 * k)) & 0xff));
  return std::move(bytes);
}

void ScanCache::SetAside() {
  file_.Close();
  const std::string aside = path_ + ".damaged";
  std::rename(path_.c_str(), aside.c_str());
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string part = path_ + suffix;
    ::unlink((aside + suffix).c_str());
    std::rename(part.c_str(), (aside + suffix).c_str());
  }
  setAside_ = true;
}

void ScanCache::Save(bool complete) {
  if (path_.empty() || saved_) return;
  saved_ = true;
  {
    std::lock_guard lock(mutex_);
    readers_.clear();
    readerCount_ = 0;
  }
  if (damaged_) {
    // Nothing the file held is used but what passed its checksum before
    // the damage showed; with what this search read, it starts a new file.
    SetAside();
    damaged_ = false;
    for (auto& [path, folder] : folders_) {
      for (size_t i = 0; i < folder->entries.size(); ++i) {
        if (!folder->hit[i]) continue;
        const KnownEntry& entry = folder->entries[i];
        CachedNames names{entry.named, std::string(entry.artist), std::string(entry.song), entry.properties};
        names.properties.album.assign(entry.album);
        names.properties.problem.assign(entry.problem);
        folder->kept.push_back({std::string(entry.name), entry.identity, std::move(names)});
      }
      folder->entries.clear();
      folder->hit.clear();
      folder->held = false;
    }
    usable_ = OpenFile(true);
  }
  if (!usable_ || file_.Exec("BEGIN IMMEDIATE") != SQLITE_OK) return;
  bool ok = true;
  {
    SqliteStatement put(file_, "INSERT OR REPLACE INTO folders(path, record) VALUES(?1, ?2)");
    SqliteStatement drop(file_, "DELETE FROM folders WHERE path = ?1");
    ok = put.Prepared() == SQLITE_OK && drop.Prepared() == SQLITE_OK;
    for (const auto& [path, folder] : folders_) {
      if (!ok) break;
      const bool same = folder->held && folder->kept.empty() &&
                        std::all_of(folder->hit.begin(), folder->hit.end(), [](bool h) { return h; });
      // A folder a stopped search may have read in part keeps its record
      // unless something was read anew.
      if (same || (folder->kept.empty() && (!folder->held || !complete))) continue;
      put.Bind(1, path);
      const std::string record = RecordOf(*folder);
      put.Bind(2, record);
      ok = put.Step() == SQLITE_DONE;
      put.Reset();
    }
    if (complete && ok) {
      // The folders below the start folder that held no song file this
      // time are forgotten.
      SqliteStatement below(file_, subdirs_ ? "SELECT path FROM folders WHERE path >= ?1 AND path < ?2"
                                            : "SELECT path FROM folders WHERE path = ?1");
      std::string past = key_;
      past.back() = static_cast<char>('/' + 1);
      below.Bind(1, key_);
      if (subdirs_) below.Bind(2, past);
      std::vector<std::string> gone;
      int result;
      while ((result = below.Step()) == SQLITE_ROW) {
        std::string path(below.Blob(0));
        if (folders_.find(path) == folders_.end()) gone.push_back(std::move(path));
      }
      ok = result == SQLITE_DONE;
      for (const std::string& path : gone) {
        if (!ok) break;
        drop.Bind(1, path);
        ok = drop.Step() == SQLITE_DONE;
        drop.Reset();
      }
    }
  }
  if (ok && file_.Exec("COMMIT") == SQLITE_OK) return;
  file_.Exec("ROLLBACK");
}

std::string ScanCache::Warning() const {
  if (!setAside_) return {};
  return "the scan cache " + path_ + " was damaged; it was set aside as " + path_ + ".damaged and is made anew";
}

}  // namespace tunevault
