/*
 * Opens one SQLite connection, sets it up for WAL, and keeps its prepared statements by their SQL
 * text until it closes. Statements handed out by Prepare are remembered until ResetUsed; Control's
 * are not. The connection is opened without SQLite's own mutex, so callers must never use it from
 * two threads at once.
 */
#include "store/sqlite_connection.h"

namespace pursuit {

SqliteConnection::SqliteConnection(const std::filesystem::path& file,
                                   const std::string& synchronous) {
  if (sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw StoreError("opening " + file.string() + ": " + why);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=" + synchronous);
  Exec("PRAGMA foreign_keys=ON");
}

SqliteConnection::~SqliteConnection() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones.
  statements_.clear();
  sqlite3_close(db_);
}

void SqliteConnection::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : "unknown error";
    sqlite3_free(error);
    ThrowSqliteError(db_, why);
  }
}

// The same SQL gives the same object, so preparing it again ends a read still under way on it.
SqliteStatement& SqliteConnection::Prepare(std::string_view sql) {
  SqliteStatement& statement = Prepared(sql);
  used_.push_back(&statement);
  return statement.Reset();
}

SqliteStatement& SqliteConnection::Prepared(std::string_view sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end())
    it = statements_.emplace(sql, std::make_unique<SqliteStatement>(db_, sql)).first;
  return *it->second;
}

void SqliteConnection::ResetUsed() {
  for (auto* statement : used_)
    statement->Reset();
  used_.clear();
}

int SqliteConnection::PageSize() {
  auto& s = Prepare("PRAGMA page_size");
  s.Step();
  const int size = s.Int32(0);
  // Resets every listed statement, so no other may be mid-read here.
  ResetUsed();
  return size;
}

int SqliteConnection::Checkpoint() {
  int copiedFrames = 0;
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copiedFrames) !=
      SQLITE_OK)
    return 0;
  return copiedFrames;
}

void SqliteConnection::CountLogFrames() {
  // This hook replaces SQLite's automatic checkpoint on the connection, so from here on the log is
  // copied back through Checkpoint or RestartLog.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteConnection*>(self)->logFrames_ = frames;
        return SQLITE_OK;
      },
      this);
}

bool SqliteConnection::RestartLog(std::chrono::milliseconds patience) {
  sqlite3_busy_timeout(db_, static_cast<int>(patience.count()));
  const bool restarted = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr,
                                                   nullptr) == SQLITE_OK;
  // The hook runs only on a commit, so the old count would otherwise stand until the next one.
  if (restarted)
    logFrames_ = 0;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return restarted;
}

}  // namespace pursuit
