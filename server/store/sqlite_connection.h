// One connection to the store's SQLite file in WAL mode: its settings, its statements prepared
// once and kept, and the checkpoints and restarts of the write-ahead log as SQLite runs them.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite_statement.h"

namespace pursuit {

class SqliteConnection {
 public:
  // Opens or creates `file`; `synchronous` is SQLite's setting. Throws StoreError.
  SqliteConnection(const std::filesystem::path& file, const std::string& synchronous);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void Exec(const std::string& sql);
  // The statement for `sql`, prepared on its first use, reset and listed for ResetUsed.
  SqliteStatement& Prepare(std::string_view sql);
  // BEGIN, COMMIT, SAVEPOINT and the like, prepared once like every other statement: parsing
  // them anew for each transaction cost more than most of the queries inside it.
  void Control(std::string_view sql) { Prepared(sql).Reset().Run(); }
  // A statement left on a row would keep a reader's snapshot open past its transaction.
  void ResetUsed();

  std::int64_t LastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
  sqlite3* Handle() const { return db_; }
  int PageSize();

  // Copies what the log holds into the database file as far as no reader still needs it,
  // waiting for no one, and says how many of the log's frames are now copied; 0 when busy or
  // failed, to be simply tried again next time.
  int Checkpoint();
  // Frames in the log after this connection's last commit, as SQLite reports them once
  // CountLogFrames is on.
  int LogFrames() const { return logFrames_; }
  void CountLogFrames();
  // Copies the rest of the log into the file and has the next write start the log again from
  // its beginning. Waits up to `patience` for readers of older states to finish; false when one
  // still has not (or the checkpointer is copying): the log goes on growing, to be tried again.
  bool RestartLog(std::chrono::milliseconds patience);

 private:
  SqliteStatement& Prepared(std::string_view sql);

  static constexpr int kBusyTimeoutMs = 5000;

  sqlite3* db_ = nullptr;
  int logFrames_ = 0;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
  std::vector<SqliteStatement*> used_;
};

}  // namespace pursuit
