// The connections the server holds, and which of them wait idle (for a handshake or their next
// request) in the order they began to wait: out of descriptors, the server closes the oldest idle
// ones, so that a new client gets in while an attacker holds thousands open. Shared by every
// network thread.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

namespace pursuit {

class OpenConnections {
 public:
  // Closes the connection from any thread: it posts the close to the connection's own thread.
  using Close = std::function<void()>;
  using Ticket = std::list<Close>::iterator;

  void Opened();
  void Closed();
  std::size_t open() const;
  // The most open at once since the last call, which starts counting again from those open now.
  std::size_t TakePeak();

  // The connection waits for its peer from now on, until Busy.
  Ticket Idle(Close close);
  void Busy(Ticket ticket);

  // Asks the `n` connections idle the longest to close; returns how many were asked.
  std::size_t CloseOldestIdle(std::size_t n);

 private:
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::size_t peak_ = 0;
  std::list<Close> idle_;  // oldest first
};

}  // namespace pursuit
