/*
 * Keeps a count, a peak and a list of close callbacks under one mutex. A connection trades its
 * callback for a ticket when it starts to wait and gives the ticket back once, through Busy.
 */
#include "http/open_connections.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pursuit {

void OpenConnections::Opened() {
  std::lock_guard lock(mutex_);
  peak_ = std::max(peak_, ++open_);
}

void OpenConnections::Closed() {
  std::lock_guard lock(mutex_);
  --open_;
}

std::size_t OpenConnections::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t OpenConnections::TakePeak() {
  std::lock_guard lock(mutex_);
  // The new peak starts at the current count: with 5 open after a peak of 9, this returns 9 and
  // leaves 5.
  return std::exchange(peak_, open_);
}

OpenConnections::Ticket OpenConnections::Idle(Close close) {
  std::lock_guard lock(mutex_);
  // List iterators survive other insertions and erasures, so a ticket stays valid until its own
  // Busy.
  return idle_.insert(idle_.end(), std::move(close));
}

void OpenConnections::Busy(Ticket ticket) {
  std::lock_guard lock(mutex_);
  idle_.erase(ticket);
}

std::size_t OpenConnections::CloseOldestIdle(std::size_t n) {
  std::vector<Close> chosen;
  {
    std::lock_guard lock(mutex_);
    // Copies the callbacks and leaves the entries listed, since Busy still needs each ticket.
    for (auto it = idle_.begin(); it != idle_.end() && chosen.size() < n; ++it)
      chosen.push_back(*it);
  }
  // Outside the lock: a close only posts to the connection's thread, which then calls Busy.
  for (const auto& close : chosen)
    close();
  return chosen.size();
}

}  // namespace pursuit
