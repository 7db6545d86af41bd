#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "store/sqlite_group_commit.h"
#include "store/sqlite_log_checkpointer.h"
#include "store/sqlite_schema.h"
#include "store/sqlite_transaction.h"

namespace pursuit {
namespace {

// The writer's page cache: enough for the path index of thousands of players in play.
constexpr int kWriterCacheKiB = 64 * 1024;

}  // namespace

// The writer keeps the rows it wrote (WrittenRows), which holds only while no other process
// writes the file. flock on a file of its own: a second descriptor of the database itself would,
// once closed, drop SQLite's own locks on it.
void SqliteStore::LockAgainstAnotherServer() {
  const std::string name = file_.string() + ".lock";
  serverLock_.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (serverLock_.fd < 0)
    throw StoreError("opening " + name + ": " + std::strerror(errno));
  if (::flock(serverLock_.fd, LOCK_EX | LOCK_NB) != 0)
    throw StoreError(errno == EWOULDBLOCK ? file_.string() +
                                                " is in use by another server; servers that share "
                                                "one database need a PostgreSQL one"
                                          : "locking " + name + ": " + std::strerror(errno));
}

SqliteStore::OwnedFile::~OwnedFile() {
  if (fd >= 0)
    ::close(fd);
}

SqliteStore::SqliteStore(const std::filesystem::path& file, const std::string& synchronous,
                         std::int64_t logLimitBytes, FlushFile flushLog)
    : file_(file),
      folder_(file.parent_path().empty() ? "." : file.parent_path()),
      synchronous_(synchronous) {
  // SQLite counts every allocation under one process-wide mutex unless told otherwise, which
  // the threads reading side by side would all queue on. It only takes effect before the
  // library's first use; later it refuses, harmlessly.
  static const int noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)noMemoryStatistics;
  if (synchronous != "full" && synchronous != "normal")
    throw StoreError("synchronous must be \"full\" or \"normal\", not \"" + synchronous + "\"");
  if (logLimitBytes < kMinLogLimitBytes)
    throw StoreError("the log's limit must be at least " + std::to_string(kMinLogLimitBytes >> 20) +
                     " MiB");
  LockAgainstAnotherServer();
  writer_ = OpenConnection();
  SqliteConnection& writer = writer_->Connection();
  databaseFile_.fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (databaseFile_.fd < 0)
    throw StoreError("opening " + file_.string() + " to flush it: " + std::strerror(errno));
  MigrateSqliteSchema(*writer_);
  writer_->KeepWrittenRows();
  if (synchronous_ == "full") {
    // The syncer flushes the log after each group instead of SQLite inside COMMIT, so that the
    // writer need not wait for the disk before it runs the next group. Only this process writes
    // the log, and the log's file stays the same while the writer's connection is open.
    const std::string log = file_.string() + "-wal";
    logFile_.fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (logFile_.fd < 0)
      throw StoreError("opening " + log + " to flush it: " + std::strerror(errno));
    // The log's name must survive a power cut too.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    writer.Exec("PRAGMA synchronous=NORMAL");
  }
  // Every position report adds a point under its own game in the path index, so the writer
  // touches leaves all over that index; with SQLite's default 2 MiB cache most of them were
  // read back from the file at each report. The savepoints' undo copies stay in memory: they
  // only serve a rollback to a savepoint, never recovery after a crash, which is the log's.
  writer.Exec("PRAGMA cache_size=-" + std::to_string(kWriterCacheKiB));
  writer.Exec("PRAGMA temp_store=MEMORY");
  checkpointer_ = std::make_unique<SqliteLogCheckpointer>(
      writer, std::make_unique<SqliteConnection>(file_, synchronous_), databaseFile_.fd, folder_,
      logLimitBytes);
  commit_ = std::make_unique<SqliteGroupCommit>(*writer_, published_, *checkpointer_, logFile_.fd,
                                                flushLog);
}

// The members stop the threads: the writer runs, commits and answers every write already queued.
SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteTransaction> SqliteStore::OpenConnection() const {
  return std::make_unique<SqliteTransaction>(file_, synchronous_);
}

std::unique_ptr<SqliteTransaction> SqliteStore::TakeReader() {
  {
    std::lock_guard lock(readersMutex_);
    if (!readers_.empty()) {
      auto connection = std::move(readers_.back());
      readers_.pop_back();
      return connection;
    }
  }
  return OpenConnection();
}

void SqliteStore::ReturnReader(std::unique_ptr<SqliteTransaction> connection) {
  std::lock_guard lock(readersMutex_);
  readers_.push_back(std::move(connection));
}

void SqliteStore::Read(const Work& work) {
  auto connection = TakeReader();
  try {
    connection->Transact("BEGIN", work);
  } catch (...) {
    ReturnReader(std::move(connection));
    throw;
  }
  ReturnReader(std::move(connection));
}

std::shared_ptr<const GameState> SqliteStore::ReadGame(std::string_view gameId, bool withItems) {
  auto published = published_.Find(gameId);
  return published ? published : Store::ReadGame(gameId, withItems);
}

void SqliteStore::WriteAsync(Work work, Done done) {
  commit_->WriteAsync(std::move(work), std::move(done));
}

void SqliteStore::Write(const Work& work) {
  commit_->Write(work);
}

bool SqliteStore::FlushToDisk(int fd) {
  return ::fdatasync(fd) == 0;
}

bool SqliteStore::Healthy() {
  if (commit_->LogLost())
    return false;
  if (commit_->CannotWrite()) {
    // Only a write tells whether the disk has room again: this one rewrites the schema version
    // as it stands, which changes nothing but still takes a frame of the log.
    try {
      Write([](StoreTransaction& t) {
        static_cast<SqliteTransaction&>(t).Connection().Exec("PRAGMA user_version=" +
                                                             std::to_string(kSqliteSchemaVersion));
      });
    } catch (const StoreError&) {
      return false;
    }
  }
  try {
    auto connection = TakeReader();
    connection->Connection().Prepare("SELECT COUNT(*) FROM games WHERE 0").Step();
    connection->ResetUsed();
    ReturnReader(std::move(connection));
    return true;
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace pursuit
