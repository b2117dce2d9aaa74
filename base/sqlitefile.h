// SqliteFile and SqliteStatement: a database file kept by SQLite, opened,
// asked and changed through prepared statements, closed when they go.
//
// Every call gives SQLite's own result code (SQLITE_OK, SQLITE_ROW,
// SQLITE_DONE, or an error); Message() says in words what the last failing
// call of the connection met. Texts are bound and read as blobs, byte for
// byte, since the names they hold need not be UTF-8.
//
// A connection waits for one that another process holds (busy_timeout)
// rather than failing at once. IsDamage() tells the results that say the
// file is no database or is damaged, from those that say it is only busy,
// full or not writable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tunevault {

class SqliteFile {
 public:
  SqliteFile() = default;
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Opens `path`, creating it when `create` is set (with the folders it
  // lies in missing, the open fails), read-only when `readOnly` is. Waits up
  // to `waitMs` for a lock another connection holds.
  int Open(const std::string& path, bool create, bool readOnly, int waitMs);
  bool IsOpen() const { return db_ != nullptr; }
  void Close();

  // Runs statements that give no rows.
  int Exec(const char* sql);
  std::string Message() const;
  int64_t LastRowId() const;
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(const SqliteFile& file, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // The result of preparing it: SQLITE_OK when it can run.
  int Prepared() const { return prepared_; }
  // Parameters count from 1.
  void Bind(int index, int64_t value);
  void Bind(int index, std::string_view bytes);
  // SQLITE_ROW while rows come, SQLITE_DONE at the end, else the error.
  int Step();
  void Reset();
  // Columns count from 0; a blob is valid until the next Step or Reset.
  int64_t Int(int column) const;
  std::string_view Blob(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
  int prepared_ = 0;
};

// The result says the file is damaged or is no database at all.
bool IsDamage(int result);
// The result says another connection holds the file for longer than we
// waited.
bool IsBusy(int result);

}  // namespace tunevault
