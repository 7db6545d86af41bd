#include "store/pg_group_writer.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "log/server_metrics.h"

namespace pursuit {
namespace {

// Few: a group holds the row of every game it touched until its commit, so groups of many
// games, on several writers and instances, wait for each other in a line (at 128 a group,
// 5,000 phones over two instances waited seconds); eight still share one BEGIN and COMMIT.
constexpr std::size_t kMostInAGroup = 8;

std::exception_ptr AsStoreError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const PgError& e) {
    return std::make_exception_ptr(StoreError(e.what()));
  } catch (...) {
    return std::current_exception();
  }
}

// One write of a group behind a savepoint: what it throws undoes it alone and becomes its
// error, except a lost race or a lost connection, which end the whole group.
void RunAlone(PgConnection& conn, StoreTransaction& t, const Store::Work& work,
              std::exception_ptr& error) {
  conn.Exec("SAVEPOINT one_write");
  try {
    work(t);
    conn.Exec("RELEASE SAVEPOINT one_write");
  } catch (const PgError& e) {
    if (e.Retryable() || !conn.Usable())
      throw;
    conn.Exec("ROLLBACK TO SAVEPOINT one_write");
    error = std::make_exception_ptr(StoreError(e.what()));
  } catch (...) {
    conn.Exec("ROLLBACK TO SAVEPOINT one_write");
    error = std::current_exception();
  }
}

}  // namespace

PgGroupWriter::PgGroupWriter(PgPool& pool, std::size_t threads, TransactionOn transactionOn)
    : pool_(pool), transactionOn_(std::move(transactionOn)) {
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
    lanes_.push_back(std::make_unique<Lane>());
  for (const auto& lane : lanes_)
    threads_.emplace_back([this, &lane = *lane] { Run(lane); });
}

PgGroupWriter::~PgGroupWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (const auto& lane : lanes_)
    lane->added.notify_one();
  for (std::thread& t : threads_)
    t.join();
}

void PgGroupWriter::Add(std::string gameId, Store::Work work, Store::Done done) {
  Lane& lane = *lanes_[std::hash<std::string>{}(gameId) % lanes_.size()];
  {
    std::lock_guard lock(mutex_);
    lane.queue.push_back({std::move(gameId), std::move(work), std::move(done)});
  }
  lane.added.notify_one();
}

bool PgGroupWriter::Idle() const {
  return running_ == 0 && std::all_of(lanes_.begin(), lanes_.end(),
                                      [](const auto& lane) { return lane->queue.empty(); });
}

void PgGroupWriter::AwaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return Idle(); });
}

void PgGroupWriter::Run(Lane& lane) {
  std::deque<Queued>& queue = lane.queue;
  for (;;) {
    std::vector<Queued> group;
    {
      std::unique_lock lock(mutex_);
      lane.added.wait(lock, [&] { return stopping_ || !queue.empty(); });
      if (queue.empty())
        return;
      const auto end =
          queue.begin() + static_cast<std::ptrdiff_t>(std::min(queue.size(), kMostInAGroup));
      group.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(end));
      queue.erase(queue.begin(), end);
      running_ += group.size();
    }
    RunGroup(group);
    {
      std::lock_guard lock(mutex_);
      running_ -= group.size();
      if (Idle())
        idle_.notify_all();
    }
  }
}

void PgGroupWriter::RunGroup(std::vector<Queued>& group) {
  // Every group takes its games in one order, so no two groups each hold a game the other
  // waits for; the writes of one game keep the order they came in.
  std::stable_sort(group.begin(), group.end(),
                   [](const Queued& a, const Queued& b) { return a.gameId < b.gameId; });
  const auto began = std::chrono::steady_clock::now();
  std::vector<std::exception_ptr> errors(group.size());
  // All in one go first; when one of them throws, once more with a savepoint for each, so that
  // it fails alone. A write may run again, as Store::Write says.
  bool alone = false;
  for (;;) {
    try {
      InTransaction(pool_, PgIsolation::ReadCommitted, [&](PgConnection& conn) {
        const std::unique_ptr<StoreTransaction> t = transactionOn_(conn);
        std::fill(errors.begin(), errors.end(), nullptr);
        for (std::size_t i = 0; i < group.size(); ++i) {
          if (alone)
            RunAlone(conn, *t, group[i].work, errors[i]);
          else
            group[i].work(*t);
        }
      });
      break;
    } catch (...) {
      if (!alone && group.size() > 1) {
        alone = true;
        continue;
      }
      std::fill(errors.begin(), errors.end(), AsStoreError(std::current_exception()));
      break;
    }
  }
  Metrics().CountCommit(
      group.size(),
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  for (std::size_t i = 0; i < group.size(); ++i)
    group[i].done(errors[i]);
}

}  // namespace pursuit
