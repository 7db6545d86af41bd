// The writes nobody waits on a thread for (position reports) on PostgreSQL: queued, taken by a
// few threads of the store's own and run many to a transaction, so that a group pays one BEGIN,
// one COMMIT and one flush of the log, and answered only after that commit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/pg_pool.h"
#include "store/store.h"

namespace pursuit {

class PgGroupWriter {
 public:
  // The store's operations on one connection, inside the group's transaction.
  using TransactionOn = std::function<std::unique_ptr<StoreTransaction>(PgConnection&)>;

  PgGroupWriter(PgPool& pool, std::size_t threads, TransactionOn transactionOn);
  // Runs what is queued, then stops its threads.
  ~PgGroupWriter();
  PgGroupWriter(const PgGroupWriter&) = delete;
  PgGroupWriter& operator=(const PgGroupWriter&) = delete;

  // Queues `work`, a write of the rows of game `gameId` (or of no game: empty); `done` runs on
  // a writer's thread after the commit of its group, or with the error of this write alone.
  // A game's writes all go to one thread, so they land in the order they came and no two
  // threads of this store wait for one game's row.
  void Add(std::string gameId, Store::Work work, Store::Done done);
  // Returns once nothing is queued or running.
  void AwaitIdle();

 private:
  struct Queued {
    std::string gameId;
    Store::Work work;
    Store::Done done;
  };
  // One thread's queue.
  struct Lane {
    std::deque<Queued> queue;
    std::condition_variable added;
  };

  void Run(Lane& lane);
  void RunGroup(std::vector<Queued>& group);
  bool Idle() const;

  PgPool& pool_;
  const TransactionOn transactionOn_;
  std::mutex mutex_;  // guards every lane's queue, running_ and stopping_
  std::condition_variable idle_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::size_t running_ = 0;  // writes taken and not yet done
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pursuit
