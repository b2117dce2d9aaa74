#include "cache/scancache.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <bit>

#include "base/packedbytes.h"
#include "base/userfolders.h"
#include "scan/absolutepath.h"
#include "scan/folderreader.h"
#include "scan/walkdescriptors.h"
#include "tags/packedproperties.h"

namespace tunevault {
namespace {

// The layout of the file's records; a file of another layout is made anew.
constexpr int kLayout = 3;
constexpr int kWaitMs = 2000;
constexpr int64_t kSecondNs = 1000000000;
// The limit on open files below which no cache is used.
constexpr rlim_t kLeastOpenFiles = 256;

// The hits of a folder's first files are kept in one word beside it.
constexpr uint32_t kWordFiles = 64;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * kSecondNs + now.tv_nsec;
}

uint64_t NextCacheId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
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

// Four bytes, low first.
uint32_t Word(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]);
  return value;
}

void PutWord(std::string& bytes, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
}

}  // namespace

// A record: the count of its files (four bytes, low first), where each of
// them begins in the record (four bytes each, in name order), the files,
// and the CRC-32 of all that (four bytes). A file: its name, device, inode,
// size, modification and change time, whether its tags named it, the row
// texts, codec, lossless, bitrate, sample rate, bits, duration, track,
// album and problem, packed (base/packedbytes.h).

struct ScanCache::FolderState {
  std::atomic<bool> visited{false};  // a file of it was looked up
  // Set once, under the cache's mutex, by the first thread that read the
  // folder's record: its checksum (with bit 32 set) and its count of
  // files. A thread that reads another record of it uses nothing of it.
  uint64_t mark = 0;
  uint32_t count = 0;
  // Per file of the record: found by this search.
  std::atomic<uint64_t> low{0};
  std::unique_ptr<std::atomic<uint64_t>[]> high;  // from the 65th file on

  void Hit(uint32_t k) {
    if (k < kWordFiles)
      low.fetch_or(uint64_t{1} << k, std::memory_order_relaxed);
    else
      high[(k - kWordFiles) / 64].fetch_or(uint64_t{1} << ((k - kWordFiles) % 64), std::memory_order_relaxed);
  }
  bool WasHit(uint32_t k) const {
    if (k < kWordFiles) return (low.load(std::memory_order_relaxed) >> k) & 1;
    return (high[(k - kWordFiles) / 64].load(std::memory_order_relaxed) >> ((k - kWordFiles) % 64)) & 1;
  }
  uint32_t Hits() const {
    uint32_t hits = static_cast<uint32_t>(std::popcount(low.load(std::memory_order_relaxed)));
    if (high)
      for (uint32_t w = 0; w < (count - kWordFiles + 63) / 64; ++w)
        hits += static_cast<uint32_t>(std::popcount(high[w].load(std::memory_order_relaxed)));
    return hits;
  }
};

struct ScanCache::Reader {
  SqliteFile file;
  std::unique_ptr<SqliteStatement> select;
  std::string key;
};

struct ScanCache::Cursor {
  uint64_t cache = 0;  // the id of the cache it is of
  std::string folder;
  int known = -2;  // the folder's index in known_; -1 none, -2 not looked up yet
  std::string_view record;  // its record, as the reader's row holds it
  KeptFolder* kept = nullptr;
  Reader* reader = nullptr;
  bool noReader = false;  // none could be opened
  // The device of the last file looked up, and whether its change times
  // can be trusted (-1 not known yet).
  uint64_t device = 0;
  int trusted = -1;
};

std::string ScanCache::DefaultPath() {
  const std::string folder = UserCacheFolder();
  return folder.empty() ? std::string() : folder + "/scan-cache.sqlite";
}

ScanCache::ScanCache(const std::string& path, std::string startFolder, bool subdirs)
    : path_(path), start_(std::move(startFolder)), subdirs_(subdirs), startedNs_(NowNs()), id_(NextCacheId()) {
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
  if (!usable_) {
    listed_ = true;
    return;
  }
  // The walk of sub-folders grows the table of descriptors before its
  // threads run; once the lister's thread shares the table, growing it
  // waits for a grace period of the kernel's (tens of milliseconds), so it
  // is grown before that thread starts.
  if (subdirs_) ReserveWalkDescriptors();
  try {
    lister_ = std::thread([this] { ListFolders(); });
  } catch (const std::system_error&) {
    ListFolders();
  }
}

ScanCache::~ScanCache() {
  if (saver_.joinable()) saver_.join();
  if (lister_.joinable()) lister_.join();
}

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
      "PRAGMA user_version=3;"
      "COMMIT;");
  if (IsDamage(result)) damaged_ = true;
  if (result != SQLITE_OK) {
    file_.Exec("ROLLBACK");
    return false;
  }
  return true;
}

void ScanCache::ListFolders() {
  // The paths alone, from the file's index: their records are read where
  // they are needed.
  SqliteStatement paths(file_, subdirs_ ? "SELECT path FROM folders WHERE path >= ?1 AND path < ?2 ORDER BY path"
                                        : "SELECT path FROM folders WHERE path = ?1");
  int result = paths.Prepared();
  if (result == SQLITE_OK) {
    std::string past = key_;
    past.back() = static_cast<char>('/' + 1);
    paths.Bind(1, key_);
    if (subdirs_) paths.Bind(2, past);
    while ((result = paths.Step()) == SQLITE_ROW) {
      const std::string_view path = paths.Blob(0);
      if (!path.starts_with(key_) || keys_.size() + path.size() > UINT32_MAX) continue;
      const std::string_view key = path.substr(key_.size());
      // Rows come in the order of their paths, each path once.
      if (!known_.empty() && !(std::string_view(keys_).substr(known_.back().first, known_.back().second) < key)) {
        result = SQLITE_CORRUPT;
        break;
      }
      known_.emplace_back(static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()));
      keys_.append(key);
    }
  }
  if (IsDamage(result)) damaged_ = true;
  // What could not be listed is neither used nor forgotten.
  if (result != SQLITE_DONE) {
    known_.clear();
    keys_.clear();
  }
  states_ = std::make_unique<FolderState[]>(known_.size());
  {
    std::lock_guard lock(listMutex_);
    listed_ = true;
  }
  listDone_.notify_all();
}

void ScanCache::WaitListed() {
  if (listed_.load(std::memory_order_acquire)) return;
  std::unique_lock lock(listMutex_);
  listDone_.wait(lock, [this] { return listed_.load(std::memory_order_acquire); });
}

ScanCache::Cursor& ScanCache::CursorOf(std::string_view folder) {
  // A thread looks up the files of one folder after another.
  thread_local Cursor cursor;
  if (cursor.cache != id_) {
    cursor.cache = id_;
    cursor.reader = nullptr;
    cursor.noReader = false;
    cursor.trusted = -1;
  } else if (cursor.folder == folder) {
    return cursor;
  }
  cursor.folder.assign(folder);
  cursor.known = -2;
  cursor.record = {};
  cursor.kept = nullptr;
  return cursor;
}

int ScanCache::KnownIndex(std::string_view key) const {
  const std::string_view keys = keys_;
  const auto at = std::lower_bound(known_.begin(), known_.end(), key, [keys](const auto& folder, std::string_view k) {
    return keys.substr(folder.first, folder.second) < k;
  });
  return at != known_.end() && keys.substr(at->first, at->second) == key ? static_cast<int>(at - known_.begin()) : -1;
}

bool ScanCache::IsWhole(std::string_view record) {
  return record.size() >= 8 && Word(record, 0) <= (record.size() - 8) / 4 &&
         Word(record, record.size() - 4) == Checksum(record.substr(0, record.size() - 4));
}

bool ScanCache::Fetch(Cursor& cursor, int index) {
  if (cursor.reader == nullptr) {
    if (cursor.noReader) return false;
    cursor.noReader = true;
    auto reader = std::make_unique<Reader>();
    if (reader->file.Open(path_, false, true, kWaitMs) != SQLITE_OK) return false;
    // Few pages are read twice: the index's top ones.
    reader->file.Exec("PRAGMA cache_size=64");
    // One read for the whole search: each folder's lookup then takes no
    // locks of its own.
    reader->file.Exec("BEGIN");
    reader->select = std::make_unique<SqliteStatement>(reader->file, "SELECT record FROM folders WHERE path = ?1");
    if (const int result = reader->select->Prepared(); result != SQLITE_OK) {
      if (IsDamage(result)) damaged_ = true;
      return false;
    }
    cursor.reader = reader.get();
    cursor.noReader = false;
    std::lock_guard lock(mutex_);
    readers_.push_back(std::move(reader));
  }
  Reader& reader = *cursor.reader;
  const auto& [offset, length] = known_[static_cast<size_t>(index)];
  reader.select->Reset();
  reader.key.assign(key_).append(keys_, offset, length);
  reader.select->Bind(1, reader.key);
  const int result = reader.select->Step();
  if (result != SQLITE_ROW) {
    // A folder another search forgot since is not known now.
    if (IsDamage(result)) damaged_ = true;
    return false;
  }
  const std::string_view record = reader.select->Blob(0);
  if (!IsWhole(record)) {
    damaged_ = true;
    return false;
  }
  const uint64_t mark = (uint64_t{1} << 32) | Word(record, record.size() - 4);
  const uint32_t count = Word(record, 0);
  FolderState& state = states_[static_cast<size_t>(index)];
  {
    std::lock_guard lock(mutex_);
    if (state.mark == 0) {
      state.mark = mark;
      state.count = count;
      if (count > kWordFiles) state.high = std::make_unique<std::atomic<uint64_t>[]>((count - kWordFiles + 63) / 64);
    } else if (state.mark != mark) {
      return false;
    }
  }
  cursor.record = record;
  return true;
}

bool ScanCache::Trusted(Cursor& cursor, std::string_view name, uint64_t device) {
  if (cursor.trusted >= 0 && cursor.device == device) return cursor.trusted == 1;
  cursor.device = device;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [known, trusted] : devices_) {
      if (known != device) continue;
      cursor.trusted = trusted ? 1 : 0;
      return trusted;
    }
  }
  // The file system the file lives on (a link's, where it leads).
  std::string path = cursor.folder;
  path.append(name);
  struct statfs info{};
  if (::statfs(path.c_str(), &info) != 0) {
    cursor.trusted = -1;
    return false;
  }
  const bool trusted = ChangeTimeFollowsWrites(info.f_type);
  cursor.trusted = trusted ? 1 : 0;
  std::lock_guard lock(mutex_);
  devices_.emplace_back(device, trusted);
  return trusted;
}

bool ScanCache::TooRecent(const FileIdentity& identity) const {
  // A write in the same tick of the file system's clock as the change kept
  // would leave the change time as it is.
  const bool wholeSeconds = identity.modifiedNs % kSecondNs == 0 && identity.changedNs % kSecondNs == 0;
  const int64_t margin = wholeSeconds ? 2 * kSecondNs : kSecondNs / 10;
  return identity.changedNs >= startedNs_ - margin;
}

bool ScanCache::DecodeNext(PackedReader& in, KnownEntry& entry) {
  entry.name = in.Text();
  entry.identity.device = in.Number();
  entry.identity.inode = in.Number();
  entry.identity.size = in.Signed();
  entry.identity.modifiedNs = in.Signed();
  entry.identity.changedNs = in.Signed();
  entry.named = in.Number() != 0;
  entry.artist = in.Text();
  entry.song = in.Text();
  UnpackPropertyNumbers(in, entry.properties);
  entry.album = in.Text();
  entry.problem = in.Text();
  return !in.Bad();
}

bool ScanCache::DecodeAt(std::string_view record, uint32_t offset, KnownEntry& entry) {
  PackedReader in(record.substr(0, record.size() - 4));
  in.Skip(offset);
  return DecodeNext(in, entry);
}

void ScanCache::Encode(PackedWriter& out, const KnownEntry& entry) {
  out.Text(entry.name);
  out.Number(entry.identity.device);
  out.Number(entry.identity.inode);
  out.Signed(entry.identity.size);
  out.Signed(entry.identity.modifiedNs);
  out.Signed(entry.identity.changedNs);
  out.Number(entry.named ? 1 : 0);
  out.Text(entry.artist);
  out.Text(entry.song);
  PackPropertyNumbers(out, entry.properties);
  out.Text(entry.album);
  out.Text(entry.problem);
}

bool ScanCache::Find(std::string_view folder, std::string_view name, const FileIdentity& identity,
                     CachedNames& names) {
  if (!usable_) return false;
  WaitListed();
  if (damaged_.load(std::memory_order_relaxed)) return false;
  Cursor& cursor = CursorOf(folder);
  if (cursor.known == -2) {
    cursor.known = -1;
    const int index = folder.starts_with(start_) ? KnownIndex(folder.substr(start_.size())) : -1;
    if (index >= 0) {
      states_[static_cast<size_t>(index)].visited.store(true, std::memory_order_relaxed);
      if (Fetch(cursor, index)) cursor.known = index;
    }
  }
  if (cursor.known < 0 || !Trusted(cursor, name, identity.device)) return false;
  const std::string_view record = cursor.record;
  const std::string_view body = record.substr(0, record.size() - 4);
  // The files are in name order behind the table of where each begins.
  uint32_t low = 0, high = Word(record, 0);
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const uint32_t offset = Word(record, 4 + 4 * size_t{middle});
    PackedReader in(body);
    in.Skip(offset);
    const int order = in.Text().compare(name);
    if (order < 0) {
      low = middle + 1;
    } else if (order > 0) {
      high = middle;
    } else {
      KnownEntry entry;
      if (!DecodeAt(record, offset, entry) || !(entry.identity == identity)) return false;
      names.named = entry.named;
      names.artist.assign(entry.artist);
      names.song.assign(entry.song);
      AudioProperties& p = names.properties;
      p.codec = entry.properties.codec;
      p.lossless = entry.properties.lossless;
      p.bitrate = entry.properties.bitrate;
      p.sampleRate = entry.properties.sampleRate;
      p.bits = entry.properties.bits;
      p.durationMs = entry.properties.durationMs;
      p.track = entry.properties.track;
      p.album.assign(entry.album);
      p.problem.assign(entry.problem);
      states_[static_cast<size_t>(cursor.known)].Hit(middle);
      return true;
    }
  }
  return false;
}

void ScanCache::Keep(std::string_view folder, std::string_view name, const FileIdentity& identity,
                     const CachedNames& names) {
  // A cache found damaged keeps what is read, for the file made anew.
  if (path_.empty() || !folder.starts_with(start_) || TooRecent(identity)) return;
  Cursor& cursor = CursorOf(folder);
  if (!Trusted(cursor, name, identity.device)) return;
  if (cursor.kept == nullptr) {
    std::lock_guard lock(mutex_);
    const std::string_view key = folder.substr(start_.size());
    auto at = kept_.find(key);
    if (at == kept_.end()) at = kept_.emplace(std::string(key), std::make_unique<KeptFolder>()).first;
    cursor.kept = at->second.get();
  }
  KnownEntry entry{name, names.artist, names.song, identity, names.named, {}, names.properties.album,
                   names.properties.problem};
  const AudioProperties& p = names.properties;
  entry.properties.codec = p.codec;
  entry.properties.lossless = p.lossless;
  entry.properties.bitrate = p.bitrate;
  entry.properties.sampleRate = p.sampleRate;
  entry.properties.bits = p.bits;
  entry.properties.durationMs = p.durationMs;
  entry.properties.track = p.track;
  std::lock_guard lock(cursor.kept->mutex);
  Encode(cursor.kept->packed, entry);
}

std::string ScanCache::RecordOf(std::vector<KnownEntry> entries) {
  // A name met twice is kept once, the first given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const KnownEntry& a, const KnownEntry& b) { return a.name < b.name; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const KnownEntry& a, const KnownEntry& b) { return a.name == b.name; }),
                entries.end());
  std::vector<uint32_t> offsets;
  offsets.reserve(entries.size());
  const size_t head = 4 + 4 * entries.size();
  PackedWriter out;
  for (const KnownEntry& entry : entries) {
    offsets.push_back(static_cast<uint32_t>(head + out.Bytes().size()));
    Encode(out, entry);
  }
  std::string record;
  record.reserve(head + out.Bytes().size() + 4);
  PutWord(record, static_cast<uint32_t>(entries.size()));
  for (const uint32_t offset : offsets) PutWord(record, offset);
  record.append(out.Bytes());
  PutWord(record, Checksum(record));
  return record;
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

void ScanCache::SearchEnded(bool complete) {
  if (path_.empty() || saved_ || saver_.joinable()) return;
  WaitListed();
  // A damaged file is set aside before the caller asks for the warning.
  if (!damaged_) {
    try {
      saver_ = std::thread([this, complete] { Write(complete); });
      return;
    } catch (const std::system_error&) {
    }
  }
  Write(complete);
}

void ScanCache::Save(bool complete) {
  if (saver_.joinable()) {
    saver_.join();
    return;
  }
  Write(complete);
}

void ScanCache::AddKeptEntries(const KeptFolder& kept, std::vector<KnownEntry>& entries) {
  PackedReader in(kept.packed.Bytes());
  KnownEntry entry;
  while (!in.AtEnd() && DecodeNext(in, entry)) entries.push_back(entry);
}

// The files found in the folder at `path`, from the record they were found
// in, where the file still holds that record.
void ScanCache::AddFoundEntries(SqliteStatement& select, const std::string& path, const FolderState& state,
                                std::vector<KnownEntry>& entries) const {
  select.Bind(1, path);
  if (select.Step() != SQLITE_ROW) return;
  const std::string_view record = select.Blob(0);
  if (!IsWhole(record) || ((uint64_t{1} << 32) | Word(record, record.size() - 4)) != state.mark) return;
  KnownEntry entry;
  for (uint32_t k = 0; k < state.count; ++k)
    if (state.WasHit(k) && DecodeAt(record, Word(record, 4 + 4 * size_t{k}), entry)) entries.push_back(entry);
}

// What becomes of the i-th folder the file held: forgotten where it held
// no song file this time (a folder below the start folder) or holds none
// now, left as it is where all of it was found or it was perhaps read in
// part, else its new record of what was read anew first, so that it wins
// over what was found. A damaged file keeps whatever there is. A folder
// with files read anew goes into `matched`.
void ScanCache::CollectFolder(size_t i, bool complete, bool damaged, SqliteStatement& select, Changes& changes,
                              std::vector<const KeptFolder*>& matched) const {
  const std::string_view key = std::string_view(keys_).substr(known_[i].first, known_[i].second);
  const FolderState& state = states_[i];
  const auto at = kept_.find(key);
  const KeptFolder* kept = at == kept_.end() ? nullptr : at->second.get();
  if (kept != nullptr) matched.push_back(kept);
  const uint32_t hits = state.mark != 0 ? state.Hits() : 0;
  if (!damaged && kept == nullptr) {
    if (!state.visited.load(std::memory_order_relaxed)) {
      if (complete) changes.drop.push_back(key_ + std::string(key));
      return;
    }
    const bool all = state.mark != 0 && hits == state.count;
    if (all || !complete) return;
  }
  std::vector<KnownEntry> entries;
  if (kept != nullptr) AddKeptEntries(*kept, entries);
  const std::string path = key_ + std::string(key);
  if (hits > 0 && select.Prepared() == SQLITE_OK) {
    AddFoundEntries(select, path, state, entries);
    if (!entries.empty()) changes.put.emplace_back(path, RecordOf(entries));
    select.Reset();
  } else if (!entries.empty()) {
    changes.put.emplace_back(path, RecordOf(entries));
  }
  if (entries.empty() && !damaged) changes.drop.push_back(path);
}

// The folders read anew that the file did not hold, each with its record.
void ScanCache::CollectUnmatched(const std::vector<const KeptFolder*>& matched, Changes& changes) const {
  for (const auto& [key, kept] : kept_) {
    if (std::find(matched.begin(), matched.end(), kept.get()) != matched.end()) continue;
    std::vector<KnownEntry> entries;
    AddKeptEntries(*kept, entries);
    if (!entries.empty()) changes.put.emplace_back(key_ + key, RecordOf(std::move(entries)));
  }
}

// Puts the new records and forgets the folders in one transaction; false
// where a step failed (the caller then rolls it back).
bool ScanCache::Store(const Changes& changes) {
  SqliteStatement insert(file_, "INSERT OR REPLACE INTO folders(path, record) VALUES(?1, ?2)");
  SqliteStatement remove(file_, "DELETE FROM folders WHERE path = ?1");
  bool ok = insert.Prepared() == SQLITE_OK && remove.Prepared() == SQLITE_OK;
  for (size_t i = 0; ok && i < changes.put.size(); ++i) {
    insert.Bind(1, changes.put[i].first);
    insert.Bind(2, changes.put[i].second);
    ok = insert.Step() == SQLITE_DONE;
    insert.Reset();
  }
  for (size_t i = 0; ok && i < changes.drop.size(); ++i) {
    remove.Bind(1, changes.drop[i]);
    ok = remove.Step() == SQLITE_DONE;
    remove.Reset();
  }
  return ok;
}

void ScanCache::Write(bool complete) {
  if (path_.empty() || saved_) return;
  saved_ = true;
  if (lister_.joinable()) lister_.join();
  {
    // The searching threads are done: their reads end.
    std::lock_guard lock(mutex_);
    readers_.clear();
  }
  const bool damaged = damaged_;
  Changes changes;
  std::vector<const KeptFolder*> matched;
  if (usable_ || damaged) {
    SqliteStatement select(file_, "SELECT record FROM folders WHERE path = ?1");
    for (size_t i = 0; i < known_.size(); ++i) CollectFolder(i, complete, damaged, select, changes, matched);
  }
  CollectUnmatched(matched, changes);
  if (damaged) {
    // Nothing the file held is used but what passed its checksum before
    // the damage showed; with what this search read, it starts a new file.
    SetAside();
    damaged_ = false;
    usable_ = OpenFile(true);
  }
  if (!usable_ || (changes.put.empty() && changes.drop.empty()) || file_.Exec("BEGIN IMMEDIATE") != SQLITE_OK) return;
  if (Store(changes) && file_.Exec("COMMIT") == SQLITE_OK) return;
  file_.Exec("ROLLBACK");
}

std::string ScanCache::Warning() const {
  if (!setAside_) return {};
  return "the scan cache " + path_ + " was damaged; it was set aside as " + path_ + ".damaged and is made anew";
}

size_t ScanCache::Found() const {
  size_t found = 0;
  for (size_t i = 0; i < known_.size(); ++i)
    if (states_[i].mark != 0) found += states_[i].Hits();
  return found;
}

size_t ScanCache::Kept() const {
  std::lock_guard lock(mutex_);
  size_t kept = 0;
  for (const auto& [key, folder] : kept_) {
    PackedReader in(folder->packed.Bytes());
    KnownEntry entry;
    while (!in.AtEnd() && DecodeNext(in, entry)) ++kept;
  }
  return kept;
}

}  // namespace tunevault
