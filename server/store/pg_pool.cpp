#include "store/pg_pool.h"

#include <algorithm>
#include <random>
#include <thread>

namespace pursuit {

PgPool::PgPool(std::string url, std::size_t size) : url_(std::move(url)), size_(size ? size : 1) {
  idle_.push_back(std::make_unique<PgConnection>(url_));
  open_ = 1;
}

PgPool::Lease::~Lease() {
  if (conn_)
    pool_->Release(std::move(conn_));
}

PgPool::Lease PgPool::Acquire(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!freed_.wait_for(lock, wait, [&] { return !idle_.empty() || open_ < size_; })) {
    throw PgError(
        "PostgreSQL: no free connection in the pool after " + std::to_string(wait.count()) + " ms",
        "");
  }
  if (!idle_.empty()) {
    std::unique_ptr<PgConnection> conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(conn));
  }
  // Connect outside the lock: it takes a round trip or more.
  ++open_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<PgConnection>(url_));
  } catch (...) {
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PgPool::Release(std::unique_ptr<PgConnection> conn) {
  std::lock_guard lock(mutex_);
  // A connection whose server went away is dropped; the next Acquire makes a fresh one.
  if (conn->Usable()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
  }
  freed_.notify_one();
}

const char* BeginStatement(PgIsolation isolation) {
  switch (isolation) {
    case PgIsolation::ReadCommitted:
      return "BEGIN ISOLATION LEVEL READ COMMITTED";
    case PgIsolation::Serializable:
      return "BEGIN ISOLATION LEVEL SERIALIZABLE";
    case PgIsolation::Snapshot:
      break;
  }
  return "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
}

void BackOff(int attempt) {
  thread_local std::minstd_rand random(std::random_device{}());
  const int ceilingMicros = std::min(50'000, 250 << std::min(attempt, 10));
  std::uniform_int_distribution<int> pick(0, ceilingMicros);
  std::this_thread::sleep_for(std::chrono::microseconds(pick(random)));
}

void RollBack(PgConnection& conn) noexcept {
  if (!conn.Usable())
    return;
  try {
    conn.Exec("ROLLBACK");
  } catch (const PgError&) {
    // The connection broke on the way; Usable() now says so and the pool drops it.
  }
}

}  // namespace pursuit
