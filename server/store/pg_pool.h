// The few PostgreSQL connections one server instance shares among its threads, and the
// transaction runner every store operation goes through.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "store/pg_connection.h"

namespace pursuit {

class PgPool {
 public:
  // Connections are made on first need, at most `size` of them; the first one is made here so
  // that a wrong URL fails at start-up.
  PgPool(std::string url, std::size_t size);

  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> conn)
        : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    PgConnection& operator*() const { return *conn_; }
    PgConnection* operator->() const { return conn_.get(); }

   private:
    PgPool* pool_;
    std::unique_ptr<PgConnection> conn_;
  };

  // Waits for a free connection (at most `wait`); throws PgError when none comes.
  Lease Acquire(std::chrono::milliseconds wait = std::chrono::seconds(10));
  std::size_t size() const { return size_; }

 private:
  void Release(std::unique_ptr<PgConnection> conn);

  const std::string url_;
  const std::size_t size_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  std::size_t open_ = 0;  // idle and leased
};

// Snapshot: one consistent state, read only. ReadCommitted: each statement sees what was
// committed before it began; a rule that reads, decides and writes holds what it decides on
// with row or advisory locks, taken before it reads (one catch, one last place, one end of a
// game win once however many instances race them). Serializable: as if alone, for work that
// takes no such locks (the copy of a whole database).
enum class PgIsolation { Snapshot, ReadCommitted, Serializable };

const char* BeginStatement(PgIsolation isolation);
// Ends a failed transaction; a connection that has gone is left for the pool to drop.
void RollBack(PgConnection& conn) noexcept;

// Waits a random while before attempt `attempt` (from 2) of a transaction that lost a race, up
// to longer each time, so that the racers do not meet again at once.
void BackOff(int attempt);

// Runs `work(connection)` in one transaction and commits it. When the database reports that
// another transaction won a race (PgError::Retryable) the whole of it runs again from the start,
// up to kTransactionAttempts times in all, so `work` must not act outside the database before it
// returns. A connection found broken at BEGIN is replaced. The connection goes
// back to the pool before `backOff` waits, so a retry that sleeps keeps no one else waiting.
inline constexpr int kTransactionAttempts = 20;
template <typename Work, typename Wait = void (*)(int)>
auto InTransaction(PgPool& pool, PgIsolation isolation, Work&& work, Wait&& backOff = BackOff) {
  for (int attempt = 1;; ++attempt) {
    {
      PgPool::Lease conn = pool.Acquire();
      try {
        conn->Exec(BeginStatement(isolation));
      } catch (const PgError&) {
        // An idle connection whose server went away (a restart, a fail-over) fails here, before
        // anything ran: the pool drops it and the next attempt takes a fresh one.
        if (conn->Usable() || attempt == kTransactionAttempts)
          throw;
        continue;
      }
      try {
        if constexpr (std::is_void_v<decltype(work(*conn))>) {
          work(*conn);
          conn->Exec("COMMIT");
          return;
        } else {
          auto result = work(*conn);
          conn->Exec("COMMIT");
          return result;
        }
      } catch (const PgError& e) {
        RollBack(*conn);
        if (!e.Retryable() || attempt == kTransactionAttempts)
          throw;
      } catch (...) {
        RollBack(*conn);
        throw;
      }
    }
    backOff(attempt + 1);
  }
}

}  // namespace pursuit
