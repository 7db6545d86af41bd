// Group commit on the store's one writing connection: the writer thread runs every write
// waiting in one transaction and commits it without waiting for the disk; the syncer thread
// flushes the log and only then answers the group's callers. The rules of both threads are in
// sqlite_store.h.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/published_games.h"
#include "store/sqlite_log_checkpointer.h"
#include "store/sqlite_transaction.h"
#include "store/store.h"

namespace pursuit {

class SqliteGroupCommit {
 public:
  using FlushFile = bool (*)(int fd);
  // Runs the writes on `writer` and hands the games they change to `published`; between two
  // groups `log` may start the log again. After each group `flushLog` flushes `logFd`, the log's
  // file; with -1 nothing is flushed (SQLite's own setting says what a commit survives).
  SqliteGroupCommit(SqliteTransaction& writer, PublishedGames& published,
                    SqliteLogCheckpointer& log, int logFd, FlushFile flushLog);
  // Writes already queued are still run, committed and answered.
  ~SqliteGroupCommit();
  SqliteGroupCommit(const SqliteGroupCommit&) = delete;
  SqliteGroupCommit& operator=(const SqliteGroupCommit&) = delete;

  // Returns once `work` is committed and flushed; throws what it threw, or StoreError.
  void Write(const Store::Work& work);
  // The writer runs `work` in its next group and the syncer calls `done` after that group's
  // flush.
  void WriteAsync(Store::Work work, Store::Done done);

  // For the health check: a flush of the log failed, and no write is taken any more.
  bool LogLost();
  // The last groups found no room on the disk.
  bool CannotWrite();

 private:
  // A write without a waiting caller (WriteAsync) owns its work and is answered through
  // `answer` by the syncer, which then frees it.
  struct PendingWrite {
    const Store::Work* work = nullptr;
    std::exception_ptr error;
    Store::Work owned;
    Store::Done answer;
    // Set by the syncer under `mutex`; each waiting caller is woken alone, once.
    std::mutex mutex;
    bool done = false;
    std::condition_variable answered;
  };
  void Enqueue(PendingWrite* write);
  void RunWriter();
  void RunSyncer();
  // Waits on `wake` under `lock` until `from` holds writes or `stopping` is set, then moves all of
  // them into `into`; false when stopping with none left.
  static bool TakeAll(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                      std::vector<PendingWrite*>& from, const bool& stopping,
                      std::vector<PendingWrite*>& into);
  // True when a write of the group committed; sets `outOfSpace` when the disk had no room for
  // the group even after the log was started again.
  bool RunGroup(const std::vector<PendingWrite*>& group, bool& outOfSpace);
  // False when a write threw with no savepoints to roll back to: the whole group was undone.
  bool RunGroupOnce(const std::vector<PendingWrite*>& group, bool savepoints);

  SqliteTransaction& writer_;  // the writer thread's alone
  PublishedGames& published_;
  SqliteLogCheckpointer& log_;
  const int logFd_;
  const FlushFile flushLog_;

  std::mutex mutex_;
  std::condition_variable writesWaiting_;
  std::condition_variable groupsCommitted_;
  // Under mutex_:
  std::vector<PendingWrite*> queue_;      // waiting for the writer
  std::vector<PendingWrite*> committed_;  // committed, waiting for the flush
  // Published states replaced by the committed groups, freed by the syncer.
  std::vector<std::shared_ptr<const GameState>> replaced_;
  bool writerStopping_ = false;
  bool syncerStopping_ = false;
  // After a failed flush the kernel may have dropped the log's pages while a later flush still
  // succeeds, and the log holds nothing past a lost page: from then on no write is run or
  // answered as durable, and the health check fails, until a restart recovers from the log.
  bool logLost_ = false;
  // Set while the last groups found no room on the disk, cleared by the next that commits a write;
  // the health check fails meanwhile, and tries a write itself to learn whether there is room.
  bool cannotWrite_ = false;

  std::thread writerThread_;
  std::thread syncerThread_;
};

}  // namespace pursuit
