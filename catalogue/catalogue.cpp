/*
 * Stores disks and their packed songs in an SQLite file and turns result codes into messages that
 * name that file. Open comes first: it sets the path and connection the other calls share, and
 * either accepts an existing catalogue or makes the tables. Songs to be written are packed into
 * numbered records, then go in beside their disk's row within one write transaction that is rolled
 * back on failure. Reads run the other way, fetching records in part order and checking that the
 * numbers have no gap before they are unpacked.
 */
#include "catalogue/catalogue.h"

#include <sqlite3.h>

#include <algorithm>

#include "base/ioerror.h"
#include "base/parallelparts.h"
#include "base/userfolders.h"

namespace tunevault {
namespace {

// Open's SQL writes this as the literal user_version=1, so the two must change together.
constexpr int kLayout = 1;
// "TVct": tells a catalogue from another program's SQLite file.
constexpr int64_t kApplicationId = 0x54566374;
// Failed words a busy file as held "for more than a minute", which holds only while this wait is a
// minute.
constexpr int kWaitMs = 60000;

// Binds a disk's facts, label to bytes in the disks table's order, from
// parameter `first` on.
void BindDiskFacts(SqliteStatement& put, int first, const DiskFacts& disk) {
  put.Bind(first, disk.label);
  put.Bind(first + 1, disk.uuid);
  put.Bind(first + 2, int64_t{disk.uuidIsFolder ? 1 : 0});
  put.Bind(first + 3, disk.folder);
  put.Bind(first + 4, disk.capacity);
  put.Bind(first + 5, disk.free);
  put.Bind(first + 6, disk.scanned);
  put.Bind(first + 7, disk.songs);
  put.Bind(first + 8, disk.bytes);
}

}  // namespace

// An empty result is passed on as it is; Open turns it into the message about the missing folder.
std::string Catalogue::DefaultPath() {
  const std::string folder = UserDataFolder();
  return folder.empty() ? std::string() : folder + "/catalogue.sqlite";
}

Status Catalogue::Damaged(const std::string& why) const {
  return {path_ + ": the catalogue is damaged (" + why + "); it was left as it is"};
}

// Uses the connection's latest message, so call it before another statement runs on file_.
Status Catalogue::Failed(int result) const {
  if (IsDamage(result)) return Damaged(file_.Message());
  if (IsBusy(result)) return {path_ + " is held by another Tunevault for more than a minute; nothing was changed"};
  // The low byte of an extended SQLite result code is its primary code.
  if ((result & 0xff) == SQLITE_FULL) return {path_ + ": " + IoErrorText(28)};
  return {path_ + ": " + file_.Message()};
}

Status Catalogue::Open(const std::string& path) {
  path_ = path;
  if (path_.empty()) return {"no folder for the catalogue: neither $XDG_DATA_HOME nor $HOME is set"};
  const size_t slash = path_.rfind('/');
  // A bare file name has no folder to make, and neither has a file directly below the root, where
  // the slash is at 0.
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeFolders(path_.substr(0, slash)); error != 0)
      return {path_.substr(0, slash) + ": " + IoErrorText(error)};
  }
  if (const int result = file_.Open(path_, true, false, kWaitMs); result != SQLITE_OK) {
    if (IsDamage(result)) return Damaged(sqlite3_errstr(result));
    return {path_ + ": " + sqlite3_errstr(result)};
  }
  // Read before anything is written: a file that is no catalogue, or a
  // damaged one, is left exactly as it is.
  SqliteStatement look(file_,
                       "SELECT (SELECT user_version FROM pragma_user_version),"
                       " (SELECT application_id FROM pragma_application_id),"
                       " (SELECT count(*) FROM sqlite_master)");
  int result = look.Prepared();
  if (result == SQLITE_OK) result = look.Step();
  if (result != SQLITE_ROW) return Failed(result);
  const int64_t layout = look.Int(0), application = look.Int(1), objects = look.Int(2);
  // Ends the read this statement holds open; SQLite will not switch the journal mode below while
  // one is running.
  look.Reset();
  if (application == kApplicationId && layout == kLayout) {
    // These settings belong to the connection, not the file, so they are made at each Open. WAL
    // mode is kept in the file and needs no setting here.
    file_.Exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL; PRAGMA mmap_size=1073741824");
    return {};
  }
  // Only a file with no objects and an application id of 0 passes as new, as an empty one does. A
  // catalogue with another layout number is refused here too, since its application id is not 0.
  if (objects != 0 || application != 0) return {path_ + " is not a Tunevault catalogue; it was left as it is"};
  // A new file.
  result = file_.Exec("PRAGMA journal_mode=WAL");
  if (result == SQLITE_OK) {
    // The application id is kApplicationId in decimal. It is set in the same transaction as the
    // tables, so a program stopped halfway leaves a file that the next Open still takes as new.
    result = file_.Exec(
        "BEGIN IMMEDIATE;"
        "CREATE TABLE disks(id INTEGER PRIMARY KEY, label BLOB NOT NULL UNIQUE, uuid BLOB NOT NULL,"
        " uuid_is_folder INTEGER NOT NULL, folder BLOB NOT NULL, capacity INTEGER NOT NULL, free INTEGER NOT NULL,"
        " scanned INTEGER NOT NULL, songs INTEGER NOT NULL, bytes INTEGER NOT NULL);"
        "CREATE TABLE songs(disk INTEGER NOT NULL REFERENCES disks(id) ON DELETE CASCADE, part INTEGER NOT NULL,"
        " record BLOB NOT NULL, PRIMARY KEY(disk, part));"
        "PRAGMA application_id=1414947700;"
        "PRAGMA user_version=1;"
        "COMMIT;");
  }
  if (result != SQLITE_OK) {
    file_.Exec("ROLLBACK");
    return Failed(result);
  }
  // Has to follow the COMMIT: SQLite ignores a change of foreign_keys inside a transaction.
  file_.Exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL");
  return {};
}

// Rows gather in a local vector that replaces `disks` only after the last one was read, so a
// failure leaves the caller's vector alone. Labels are blobs, so their order is that of their
// bytes.
Status Catalogue::Disks(std::vector<DiskFacts>& disks) {
  SqliteStatement rows(file_,
                       "SELECT id, label, uuid, uuid_is_folder, folder, capacity, free, scanned, songs, bytes"
                       " FROM disks ORDER BY label");
  int result = rows.Prepared();
  std::vector<DiskFacts> read;
  // A failed prepare skips the loop and is reported by the check after it.
  while (result == SQLITE_OK || result == SQLITE_ROW) {
    result = rows.Step();
    if (result != SQLITE_ROW) break;
    DiskFacts disk;
    disk.id = rows.Int(0);
    disk.label = rows.Blob(1);
    disk.uuid = rows.Blob(2);
    disk.uuidIsFolder = rows.Int(3) != 0;
    disk.folder = rows.Blob(4);
    disk.capacity = rows.Int(5);
    disk.free = rows.Int(6);
    disk.scanned = rows.Int(7);
    disk.songs = rows.Int(8);
    disk.bytes = rows.Int(9);
    read.push_back(std::move(disk));
  }
  if (result != SQLITE_DONE) return Failed(result);
  disks = std::move(read);
  return {};
}

// `disk` is left alone when no label matches, and `found` too when reading fails.
Status Catalogue::FindDisk(std::string_view label, DiskFacts& disk, bool& found) {
  std::vector<DiskFacts> disks;
  if (Status status = Disks(disks); !status.ok()) return status;
  const auto at = std::find_if(disks.begin(), disks.end(), [&](const DiskFacts& d) { return d.label == label; });
  found = at != disks.end();
  if (found) disk = *at;
  return {};
}

// Rounds up: 9000 songs make (9000 + 4095) / 4096 = 3 records, of 4096, 4096 and 808 songs; no
// songs make none. CatalogueSide works out a disk's number of records from its song count by the
// same sum, so every record but the last must be full.
std::vector<std::string> Catalogue::RecordsOf(const std::vector<CatalogueSong>& songs) {
  // The records are packed on threads at once.
  std::vector<std::string> records((songs.size() + kSongsPerRecord - 1) / kSongsPerRecord);
  const int parts = std::clamp<int>(static_cast<int>(records.size()), 1, PartsFor(songs.size()));
  RunParts(parts, [&](int part) {
    const auto [first, end] = PartRange(records.size(), parts, part);
    for (size_t r = first; r < end; ++r)
      records[r] = PackSongs(songs, r * kSongsPerRecord, std::min(songs.size(), (r + 1) * kSongsPerRecord));
  });
  return records;
}

// Needs a transaction begun by the caller, who also rolls back on failure. The old records go
// first because (disk, part) is the primary key; for a new disk that deletes nothing. Parts count
// up from 0 without gaps, as EachRecord demands.
Status Catalogue::WriteSongs(int64_t disk, const std::vector<std::string>& records) {
  SqliteStatement drop(file_, "DELETE FROM songs WHERE disk = ?1");
  int result = drop.Prepared();
  if (result == SQLITE_OK) {
    drop.Bind(1, disk);
    result = drop.Step();
  }
  if (result != SQLITE_DONE) return Failed(result);
  SqliteStatement put(file_, "INSERT INTO songs(disk, part, record) VALUES(?1, ?2, ?3)");
  if (put.Prepared() != SQLITE_OK) return Failed(put.Prepared());
  for (size_t part = 0; part < records.size(); ++part) {
    put.Bind(1, disk);
    put.Bind(2, static_cast<int64_t>(part));
    put.Bind(3, records[part]);
    result = put.Step();
    // SQLite takes no new bindings until a stepped statement is reset.
    put.Reset();
    if (result != SQLITE_DONE) return Failed(result);
  }
  return {};
}

Status Catalogue::Commit() {
  const int result = file_.Exec("COMMIT");
  if (result == SQLITE_OK) return {};
  // Taken before the ROLLBACK, which would replace the connection's message.
  const Status status = Failed(result);
  file_.Exec("ROLLBACK");
  return status;
}

Status Catalogue::AddDisk(DiskFacts& disk, const std::vector<CatalogueSong>& songs) {
  return AddDiskRecords(disk, RecordsOf(songs));
}

Status Catalogue::AddDiskRecords(DiskFacts& disk, const std::vector<std::string>& records) {
  // IMMEDIATE takes the write lock now, so any wait for another writer comes before the first
  // change.
  if (const int result = file_.Exec("BEGIN IMMEDIATE"); result != SQLITE_OK) return Failed(result);
  SqliteStatement put(file_,
                      "INSERT INTO disks(label, uuid, uuid_is_folder, folder, capacity, free, scanned, songs, bytes)"
                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  int result = put.Prepared();
  if (result == SQLITE_OK) {
    BindDiskFacts(put, 1, disk);
    result = put.Step();
  }
  // A label already present breaks the UNIQUE rule on disks.
  if (result != SQLITE_DONE) {
    const Status status = (result & 0xff) == SQLITE_CONSTRAINT
                              ? Status{"a disk labelled '" + disk.label + "' is in the catalogue already"}
                              : Failed(result);
    file_.Exec("ROLLBACK");
    return status;
  }
  // Read before WriteSongs, whose own inserts change the last row id.
  const int64_t id = file_.LastRowId();
  if (Status status = WriteSongs(id, records); !status.ok()) {
    file_.Exec("ROLLBACK");
    return status;
  }
  if (Status status = Commit(); !status.ok()) return status;
  // Set only once committed, so a failed add leaves the caller's id as it was.
  disk.id = id;
  return {};
}

Status Catalogue::ReplaceSongs(const DiskFacts& disk, const std::vector<CatalogueSong>& songs) {
  return ReplaceSongRecords(disk, RecordsOf(songs));
}

Status Catalogue::ReplaceSongRecords(const DiskFacts& disk, const std::vector<std::string>& records) {
  if (const int result = file_.Exec("BEGIN IMMEDIATE"); result != SQLITE_OK) return Failed(result);
  if (Status status = ReplaceWithin(disk, records); !status.ok()) {
    file_.Exec("ROLLBACK");
    return status;
  }
  return Commit();
}

// An id with no row updates nothing and still ends in SQLITE_DONE; the foreign key then refuses
// the first record written for it.
Status Catalogue::ReplaceWithin(const DiskFacts& disk, const std::vector<std::string>& records) {
  SqliteStatement put(file_,
                      "UPDATE disks SET label = ?2, uuid = ?3, uuid_is_folder = ?4, folder = ?5, capacity = ?6,"
                      " free = ?7, scanned = ?8, songs = ?9, bytes = ?10 WHERE id = ?1");
  int result = put.Prepared();
  if (result == SQLITE_OK) {
    put.Bind(1, disk.id);
    // The id takes ?1, so the nine facts run from ?2 to ?10.
    BindDiskFacts(put, 2, disk);
    result = put.Step();
  }
  return result == SQLITE_DONE ? WriteSongs(disk.id, records) : Failed(result);
}

Status Catalogue::RemoveDisk(int64_t id) {
  if (const int result = file_.Exec("BEGIN IMMEDIATE"); result != SQLITE_OK) return Failed(result);
  // Songs go before the row they refer to. An unknown id deletes nothing and still succeeds.
  for (const char* sql : {"DELETE FROM songs WHERE disk = ?1", "DELETE FROM disks WHERE id = ?1"}) {
    SqliteStatement drop(file_, sql);
    int result = drop.Prepared();
    if (result == SQLITE_OK) {
      drop.Bind(1, id);
      result = drop.Step();
    }
    if (result != SQLITE_DONE) {
      const Status status = Failed(result);
      file_.Exec("ROLLBACK");
      return status;
    }
  }
  return Commit();
}

Status Catalogue::RemoveSong(const DiskFacts& disk, std::string_view path) {
  // Read and written within one write transaction, so no other program's
  // rescan comes between.
  if (const int result = file_.Exec("BEGIN IMMEDIATE"); result != SQLITE_OK) return Failed(result);
  std::vector<CatalogueSong> songs;
  Status status = Songs(disk.id, songs);
  std::vector<DiskFacts> disks;
  if (status.ok()) status = Disks(disks);
  const auto at = std::find_if(songs.begin(), songs.end(), [&](const CatalogueSong& song) { return song.path == path; });
  const auto known = std::find_if(disks.begin(), disks.end(), [&](const DiskFacts& d) { return d.id == disk.id; });
  // The count and size start from the row just read, not from the caller's `disk`, which may be
  // older than another program's rescan.
  if (status.ok() && at != songs.end() && known != disks.end()) {
    DiskFacts facts = *known;
    facts.songs -= 1;
    // Must come before the erase, which invalidates `at`.
    facts.bytes -= at->Bytes();
    songs.erase(at);
    // All records are packed again, since each song after the removed one moves up a place, across
    // record borders too.
    status = ReplaceWithin(facts, RecordsOf(songs));
    if (status.ok()) return Commit();
  }
  // Also reached when the path or disk is unknown; the status is then still ok, so the caller sees
  // success with nothing changed.
  file_.Exec("ROLLBACK");
  return status;
}

// A plain BEGIN takes no lock yet: the moment seen is that of the first read after it.
Status Catalogue::BeginRead() {
  if (const int result = file_.Exec("BEGIN"); result != SQLITE_OK) return Failed(result);
  return {};
}

void Catalogue::EndRead() { file_.Exec("COMMIT"); }

Status Catalogue::Records(int64_t disk, std::vector<std::string>& records, int64_t firstPart, int64_t endPart) {
  std::vector<std::string> read;
  if (Status status = EachRecord(disk, firstPart, endPart, [&read](std::string_view record) {
        read.emplace_back(record);
        return true;
      });
      !status.ok())
    return status;
  records = std::move(read);
  return {};
}

Status Catalogue::EachRecord(int64_t disk, int64_t firstPart, int64_t endPart,
                             const std::function<bool(std::string_view record)>& record) {
  SqliteStatement rows(file_,
                       "SELECT part, record FROM songs WHERE disk = ?1 AND part >= ?2 AND part < ?3 ORDER BY part");
  int result = rows.Prepared();
  if (result != SQLITE_OK) return Failed(result);
  rows.Bind(1, disk);
  rows.Bind(2, firstPart);
  rows.Bind(3, endPart);
  // Catches gaps: for parts 2 to 5, end excluded, finding 2 and then 4 fails at 4, where 3 is due.
  // Finding just 2 and 3 fails after the loop, as 4 is not the end asked for.
  int64_t expected = firstPart;
  while ((result = rows.Step()) == SQLITE_ROW) {
    if (rows.Int(0) != expected++) return Damaged("a part of a disk's songs is missing");
    if (!record(rows.Blob(1))) return DamagedRecord();
  }
  if (result != SQLITE_DONE) return Failed(result);
  // All of them, or as many as the range holds of those there are.
  if (endPart == INT64_MAX || expected == endPart) return {};
  return Damaged("a part of a disk's songs is missing");
}

Status Catalogue::DamagedRecord() const { return Damaged("a record of songs does not hold what was written"); }

// One bad record fails the whole call and leaves `songs` unchanged.
Status Catalogue::Songs(int64_t disk, std::vector<CatalogueSong>& songs) {
  std::vector<std::string> records;
  if (Status status = Records(disk, records); !status.ok()) return status;
  std::vector<CatalogueSong> read;
  for (const std::string& record : records)
    if (!UnpackSongs(record, read)) return DamagedRecord();
  songs = std::move(read);
  return {};
}

}  // namespace tunevault
