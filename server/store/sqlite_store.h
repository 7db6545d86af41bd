// The store on one SQLite file in WAL mode: many readers at once, one writer, a versioned
// schema, prepared statements only.
//
// The parts, each in a file of its own: sqlite_schema (the tables and their migrations),
// sqlite_statement (one prepared statement), sqlite_connection (one connection, and the log as
// SQLite checkpoints it), sqlite_transaction (every statement a transaction runs),
// sqlite_group_commit (the writer and the syncer), sqlite_log_checkpointer (the checkpoints and
// restarts of the log). This file opens them in order and serves reads.
//
// Threads, and what each runs:
//  - A caller's thread: Read on a reader connection of its own for the read (taken from a pool,
//    opened when none is free), on a snapshot of its own beside the writer; ReadGame from the
//    state the writer published, else as Read; Write and WriteAsync queue the write, and Write
//    waits for its answer.
//  - The writer: takes every write queued and runs them as one transaction (a group) on the
//    one writing connection, commits without waiting for the disk, publishes the state of each
//    game the group changed (PublishedGames), hands the group to the syncer and goes on to the
//    next; between two groups it starts the log again when that is due.
//  - The syncer: flushes the log's file once for all the groups committed before, then answers
//    each of their writes (wakes its caller, or calls its Done and frees it), then frees the
//    published states those groups replaced.
//  - The checkpointer: every 100 ms copies the log into the database file on a connection of
//    its own, as far as no reader still needs it, waiting for no one; when the writer asks, it
//    prepares a restart of the log instead.
//
// Locks and flags:
//  - SqliteGroupCommit::mutex_ guards the queue, the groups committed and not yet flushed, the
//    published states replaced, the two stop flags, logLost_ (a flush failed: no write is run
//    or answered as durable again) and cannotWrite_ (the last groups found the disk full).
//  - PendingWrite::mutex, one per waiting caller, guards its `done`: the syncer wakes each
//    caller alone, and a caller returns only after the syncer has let go of its write.
//  - SqliteLogCheckpointer::mutex_ guards the restart's state (none, wanted, prepared) and its
//    stop flag.
//  - readersMutex_ guards the pool of reader connections; PublishedGames locks itself.
//  - The writing connection, its kept rows (WrittenRows), its count of the log's frames and the
//    look at the disk's free space are the writer thread's alone, once the constructor is done.
//
// No write is answered before its flush. The syncer answers a group only after a flush of the
// log that began after the group's commit. With synchronous "full" the writing connection runs
// at NORMAL, so that COMMIT does not wait for the disk, and the syncer's flush is the one FULL
// would have made inside COMMIT; with "normal" there is none, and a commit survives a crash of
// the process only. A failed flush sets logLost_ before any answer goes out, and from then on
// every write is answered with an error without being run, until a restart of the server
// recovers what the log holds. The state a group publishes is read by polls during its flush: a
// client always reads its own write, and another may see it a few milliseconds before it is on
// the disk.
//
// When the log starts again from its beginning (SQLite itself does so only after a pass that
// copied all of it, which under steady writes never happens):
//  - between two groups, once it holds more than `logLimitBytes` and the checkpointer has
//    prepared the restart (flushed the database file and copied nearly all of the log); no
//    checkpoint pass runs between the preparation and the restart, and a reader of an older state
//    that holds the restart up more than 20 ms puts it off to the next group;
//  - on a disk with less than 4 MiB free, as soon as it holds more than 256 frames, and the
//    restart then cuts its file to what the next commit needs;
//  - at once and unprepared, when the disk had no room for a group, which then runs once more;
//    a restart asked for or prepared before is then done with, and the passes go on;
//  - at a clean stop, when the writing connection, closed last, copies all of it into the file
//    and removes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/published_games.h"
#include "store/store.h"

namespace pursuit {

class SqliteGroupCommit;
class SqliteLogCheckpointer;
class SqliteTransaction;

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and brings its schema to the current version. `synchronous`
  // is SQLite's setting: "full" makes every commit survive a power cut, "normal" a crash of
  // the process. Throws StoreError.
  // `logLimitBytes` bounds the write-ahead log: past it the writer starts the log again between
  // two groups (see kDefaultLogLimitBytes). `flushLog` flushes the log's file to the disk and
  // says whether the disk took it; a test hands in one that fails.
  using FlushFile = bool (*)(int fd);
  static bool FlushToDisk(int fd);
  explicit SqliteStore(const std::filesystem::path& file, const std::string& synchronous = "full",
                       std::int64_t logLimitBytes = kDefaultLogLimitBytes,
                       FlushFile flushLog = &FlushToDisk);
  ~SqliteStore() override;

  void Read(const Work& work) override;
  std::shared_ptr<const GameState> ReadGame(std::string_view gameId, bool withItems) override;
  void Write(const Work& work) override;
  // The writer runs `work` in its next group and the syncer calls `done` after that group's flush.
  void WriteAsync(Work work, Done done) override;
  bool WritesNeverWait() const override { return true; }
  bool Healthy() override;
  // In WAL mode a reader works on its own snapshot beside the writer.
  bool ReadsNeverWait() const override { return true; }

  // The log's file grows to about this and then stays so: small enough beside the database on a
  // small disk, and at 10,000 phones (some 45 MB of log a second) still a restart in a second
  // or two rather than one for every few groups.
  static constexpr std::int64_t kDefaultLogLimitBytes = std::int64_t{64} << 20;
  static constexpr std::int64_t kMinLogLimitBytes = std::int64_t{1} << 20;

 private:
  void LockAgainstAnotherServer();
  std::unique_ptr<SqliteTransaction> OpenConnection() const;
  std::unique_ptr<SqliteTransaction> TakeReader();
  void ReturnReader(std::unique_ptr<SqliteTransaction> connection);

  // A descriptor of this process's own; those declared before the connections are closed after
  // them.
  struct OwnedFile {
    int fd = -1;
    ~OwnedFile();
  };
  // Held while the store is open; released last, once every connection is closed.
  OwnedFile serverLock_;
  // The database file, to flush it before a restart of the log; closed after SQLite's own
  // descriptors, as closing any descriptor of a file drops the process's locks on it.
  OwnedFile databaseFile_;
  std::filesystem::path file_;
  std::filesystem::path folder_;
  std::string synchronous_;
  // The writing connection, closed after the readers: the last connection to close copies the
  // whole log into the file and removes it.
  std::unique_ptr<SqliteTransaction> writer_;
  OwnedFile logFile_;  // the log file, opened by this process to flush it
  PublishedGames published_;
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<SqliteTransaction>> readers_;
  // Stopped in this order: the writer and the syncer, then the checkpointer.
  std::unique_ptr<SqliteLogCheckpointer> checkpointer_;
  std::unique_ptr<SqliteGroupCommit> commit_;
};

}  // namespace pursuit
