#include "store/sqlite_group_commit.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "log/server_metrics.h"
#include "store/sqlite_statement.h"

namespace pursuit {
namespace {

std::exception_ptr LogLostError() {
  return std::make_exception_ptr(
      StoreError("flushing the database log to the disk failed; no write is taken until the "
                 "server is restarted and recovers from the log"));
}

}  // namespace

SqliteGroupCommit::SqliteGroupCommit(SqliteTransaction& writer, PublishedGames& published,
                                     SqliteLogCheckpointer& log, int logFd, FlushFile flushLog)
    : writer_(writer), published_(published), log_(log), logFd_(logFd), flushLog_(flushLog) {
  writerThread_ = std::thread([this] { RunWriter(); });
  syncerThread_ = std::thread([this] { RunSyncer(); });
}

SqliteGroupCommit::~SqliteGroupCommit() {
  {
    std::lock_guard lock(mutex_);
    writerStopping_ = true;
  }
  writesWaiting_.notify_one();
  writerThread_.join();
  {
    std::lock_guard lock(mutex_);
    syncerStopping_ = true;
  }
  groupsCommitted_.notify_one();
  syncerThread_.join();
}

bool SqliteGroupCommit::LogLost() {
  std::lock_guard lock(mutex_);
  return logLost_;
}

bool SqliteGroupCommit::CannotWrite() {
  std::lock_guard lock(mutex_);
  return cannotWrite_;
}

void SqliteGroupCommit::Enqueue(PendingWrite* write) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(write);
  }
  writesWaiting_.notify_one();
}

void SqliteGroupCommit::WriteAsync(Store::Work work, Store::Done done) {
  auto write = std::make_unique<PendingWrite>();
  write->owned = std::move(work);
  write->work = &write->owned;
  write->answer = std::move(done);
  Enqueue(write.release());  // the syncer's from now on
}

void SqliteGroupCommit::Write(const Store::Work& work) {
  PendingWrite mine;
  mine.work = &work;
  Enqueue(&mine);
  // Each caller waits on a lock of its own, so that answering a group takes neither the queue's
  // lock from the writer nor has the woken callers queue on it.
  std::unique_lock lock(mine.mutex);
  mine.answered.wait(lock, [&] { return mine.done; });
  if (mine.error)
    std::rethrow_exception(mine.error);
}

bool SqliteGroupCommit::TakeAll(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                std::vector<PendingWrite*>& from, const bool& stopping,
                                std::vector<PendingWrite*>& into) {
  wake.wait(lock, [&] { return !from.empty() || stopping; });
  into.clear();
  into.swap(from);
  return !into.empty();
}

void SqliteGroupCommit::RunWriter() {
  std::vector<PendingWrite*> group;
  std::vector<std::shared_ptr<const GameState>> replaced;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!TakeAll(lock, writesWaiting_, queue_, writerStopping_, group))
      return;
    const bool logLost = logLost_;
    lock.unlock();
    bool outOfSpace = false;
    bool wrote = false;
    if (logLost)
      for (PendingWrite* w : group)
        w->error = LogLostError();
    else {
      const auto began = std::chrono::steady_clock::now();
      wrote = RunGroup(group, outOfSpace);
      Metrics().CountCommit(
          group.size(),
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
      // Before the syncer answers any of the group: a client that has its answer reads its write.
      writer_.PublishChanged(published_, replaced);
    }
    lock.lock();
    if (outOfSpace)
      cannotWrite_ = true;
    else if (wrote)
      cannotWrite_ = false;
    committed_.insert(committed_.end(), group.begin(), group.end());
    // Freeing them cost the writer some 7 % of its time; the syncer mostly waits for the disk.
    replaced_.insert(replaced_.end(), std::make_move_iterator(replaced.begin()),
                     std::make_move_iterator(replaced.end()));
    replaced.clear();
    groupsCommitted_.notify_one();
    lock.unlock();
    log_.AfterGroup(writer_.Connection());
    lock.lock();
  }
}

// Group commit: the writes waiting together run in one transaction and share one flush of the
// log. Most writes succeed, so a group first runs without a savepoint for each write, which
// cost more than most writes themselves. When one throws, the group is rolled back and run
// again, this time each write in a savepoint of its own, so that the failing one rolls back
// alone, as if it had run in a transaction of its own. Store::Write allows a write to run again.
// A write the disk had no room for most likely failed as the log grew: started again from its
// beginning, the log takes the group into the space it already holds, so the group runs once more.
bool SqliteGroupCommit::RunGroup(const std::vector<PendingWrite*>& group, bool& outOfSpace) {
  const auto anyOutOfSpace = [&] {
    return std::any_of(group.begin(), group.end(),
                       [](const PendingWrite* w) { return IsOutOfSpace(w->error); });
  };
  for (int attempt = 0;; ++attempt) {
    if (!RunGroupOnce(group, false)) {
      for (PendingWrite* w : group)
        w->error = nullptr;
      RunGroupOnce(group, true);
    }
    outOfSpace = anyOutOfSpace();
    if (!outOfSpace || attempt == 1 || !log_.RestartNow(writer_.Connection()))
      break;
    for (PendingWrite* w : group)
      w->error = nullptr;
  }
  return std::any_of(group.begin(), group.end(), [](const PendingWrite* w) { return !w->error; });
}

bool SqliteGroupCommit::RunGroupOnce(const std::vector<PendingWrite*>& group, bool savepoints) {
  try {
    writer_.Control("BEGIN IMMEDIATE");
    for (PendingWrite* w : group) {
      if (savepoints)
        writer_.Control("SAVEPOINT write");
      try {
        (*w->work)(writer_);
        writer_.ResetUsed();
        if (savepoints)
          writer_.Control("RELEASE write");
      } catch (...) {
        w->error = std::current_exception();
        writer_.ResetUsed();
        if (!savepoints) {
          writer_.Control("ROLLBACK");
          return false;
        }
        writer_.Control("ROLLBACK TO write");
        writer_.Control("RELEASE write");
      }
    }
    writer_.Control("COMMIT");
  } catch (...) {
    const std::exception_ptr commitError = std::current_exception();
    writer_.ResetUsed();
    try {
      writer_.Control("ROLLBACK");
    } catch (const StoreError&) {
      // Not in a transaction any more: nothing to roll back.
    }
    for (PendingWrite* w : group)
      w->error = commitError;
  }
  return true;
}

void SqliteGroupCommit::RunSyncer() {
  std::vector<PendingWrite*> flushed;
  std::vector<std::shared_ptr<const GameState>> replaced;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!TakeAll(lock, groupsCommitted_, committed_, syncerStopping_, flushed))
      return;
    const bool logLost = logLost_;
    replaced.swap(replaced_);
    lock.unlock();
    // One flush covers every group committed before it.
    const bool synced = !logLost && (logFd_ < 0 || flushLog_(logFd_));
    if (!synced) {
      // Before any answer: a caller told of the failure must find the store refusing writes.
      lock.lock();
      logLost_ = true;
      lock.unlock();
    }
    for (PendingWrite* w : flushed) {
      if (!synced && !w->error)
        w->error = LogLostError();
      if (w->answer) {
        const std::unique_ptr<PendingWrite> owned(w);
        w->answer(w->error);
        continue;
      }
      std::lock_guard answering(w->mutex);
      w->done = true;
      // Still under the caller's lock: it cannot return and take its PendingWrite away first.
      w->answered.notify_one();
    }
    replaced.clear();
    lock.lock();
  }
}

}  // namespace pursuit
