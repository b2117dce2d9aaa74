#include "base/sqlitefile.h"

#include <sqlite3.h>

namespace tunevault {
namespace {

// SQLite counts the memory it takes under one lock for the whole process,
// which connections on several threads at once then wait for; nothing
// here reads those counts.
void ConfigureOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

}  // namespace

SqliteFile::~SqliteFile() { Close(); }

void SqliteFile::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int SqliteFile::Open(const std::string& path, bool create, bool readOnly, int waitMs) {
  ConfigureOnce();
  Close();
  int flags = SQLITE_OPEN_NOMUTEX | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
  const int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (result != SQLITE_OK) {
    // The handle holds the message until it is closed; the caller reads it
    // from the result code alone.
    Close();
    return result;
  }
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, waitMs);
  return SQLITE_OK;
}

int SqliteFile::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string SqliteFile::Message() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "cannot be opened"; }

int64_t SqliteFile::LastRowId() const { return sqlite3_last_insert_rowid(db_); }

SqliteStatement::SqliteStatement(const SqliteFile& file, const char* sql) {
  prepared_ = sqlite3_prepare_v2(file.Handle(), sql, -1, &statement_, nullptr);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::Bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }

void SqliteStatement::Bind(int index, std::string_view bytes) {
  // An empty blob is still a blob, not NULL.
  static const char kNothing = 0;
  sqlite3_bind_blob64(statement_, index, bytes.empty() ? &kNothing : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

int SqliteStatement::Step() { return statement_ == nullptr ? prepared_ : sqlite3_step(statement_); }

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view SqliteStatement::Blob(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int bytes = sqlite3_column_bytes(statement_, column);
  if (data == nullptr || bytes <= 0) return {};
  return {static_cast<const char*>(data), static_cast<size_t>(bytes)};
}

bool IsDamage(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusy(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace tunevault
