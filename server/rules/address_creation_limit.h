// How many games one source address may create in a time window, counted in memory: a client id
// costs nothing to make up, an address does. IPv6 addresses count by their /64, the block one
// household or phone is given. It decides no rule of a game, so a restart may forget it.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rules/game_rules.h"

namespace pursuit {

class AddressCreationLimit {
 public:
  AddressCreationLimit(int limit, double windowSeconds);

  // Counts a creation from `address` at `now`; false, counting nothing, when the address has
  // had `limit` within the window before `now`.
  bool Take(std::string_view address, UtcInstant now);
  // Takes back a creation counted at `at` that did not happen after all.
  void GiveBack(std::string_view address, UtcInstant at);

  // What an address is counted by: an IPv4 address (also one mapped into IPv6) as it is, an
  // IPv6 address by its first 64 bits, anything else as its text. Empty, counting nothing, for
  // none and for loopback: a proxy on the same machine that does not name the client (see
  // proxyProtocolFrom) shows every player from there, and one that does names loopback only
  // for a client on its own machine.
  static std::string Key(std::string_view address);
  // The addresses remembered now.
  std::size_t Addresses();

 private:
  // Drops the creations older than the window, and the addresses left with none.
  void Forget(UtcInstant now);

  int limit_;
  double windowSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<UtcInstant>> byKey_;
  std::size_t forgetAt_ = kFirstForget;
  static constexpr std::size_t kFirstForget = 1024;
};

}  // namespace pursuit
