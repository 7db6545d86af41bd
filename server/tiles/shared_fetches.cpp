/*
 * Joins asks for the same key into one fetch and limits how many run together. The first ask
 * registers its key before waiting for a turn, so later ones join it even while it queues. The
 * lock is released during the fetch itself.
 */
#include "tiles/shared_fetches.h"

namespace pursuit {

std::optional<Tile> SharedFetches::Get(const std::string& key, const Fetch& fetch) {
  std::unique_lock hold(lock_);
  if (const auto it = inFlight_.find(key); it != inFlight_.end()) {
    // This shared copy keeps the result alive after finish erases the map entry.
    const std::shared_ptr<Pending> pending = it->second;
    ++waiting_;
    changed_.wait(hold, [&] { return pending->done; });
    --waiting_;
    return pending->result;
  }
  const auto pending = std::make_shared<Pending>();
  inFlight_.emplace(key, pending);
  ++waiting_;
  changed_.wait(hold, [&] { return running_ < atOnce_; });
  --waiting_;
  ++running_;
  hold.unlock();
  const auto finish = [&](std::optional<Tile> result) {
    hold.lock();
    --running_;
    pending->done = true;
    pending->result = std::move(result);
    inFlight_.erase(key);
    changed_.notify_all();
  };
  try {
    std::optional<Tile> result = fetch();
    finish(result);
    return result;
  } catch (...) {
    finish(std::nullopt);
    throw;
  }
}

std::size_t SharedFetches::waiting() const {
  const std::lock_guard hold(lock_);
  return waiting_;
}

}  // namespace pursuit
