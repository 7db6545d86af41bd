/*
 * Counts creations per address key in a sliding window. Take turns the address into a key, drops
 * the instants that have left the window and adds `now` if there is room; GiveBack removes that
 * instant again. Both share one map under the mutex, and Take now and then sweeps it so that
 * addresses gone quiet do not pile up.
 */
#include "rules/address_creation_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

namespace pursuit {

AddressCreationLimit::AddressCreationLimit(int limit, double windowSeconds)
    : limit_(limit), windowSeconds_(windowSeconds) {}

std::string AddressCreationLimit::Key(std::string_view address) {
  const std::string text(address);
  std::array<unsigned char, 4> v4{};
  if (::inet_pton(AF_INET, text.c_str(), v4.data()) == 1)
    return v4[0] == 127 ? std::string() : text;
  std::array<unsigned char, 16> v6{};
  if (::inet_pton(AF_INET6, text.c_str(), v6.data()) != 1)
    return text;
  static constexpr std::array<unsigned char, 12> kMapped = {0, 0, 0, 0, 0,    0,
                                                            0, 0, 0, 0, 0xff, 0xff};
  if (std::equal(kMapped.begin(), kMapped.end(), v6.begin())) {
    // Sent through Key again as IPv4 text, so a mapped client shares its count with the plain
    // address and mapped loopback is exempt too.
    char mapped[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, v6.data() + 12, mapped, sizeof mapped);
    return Key(mapped);
  }
  static constexpr std::array<unsigned char, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 0, 1};
  if (v6 == kLoopback)
    return std::string();
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", v6[0], v6[1],
                v6[2], v6[3], v6[4], v6[5], v6[6], v6[7]);
  return prefix;
}

bool AddressCreationLimit::Take(std::string_view address, UtcInstant now) {
  std::string key = Key(address);
  if (key.empty())
    return true;
  std::lock_guard lock(mutex_);
  // The sweep walks the whole map, so the threshold doubles with what survives: 900 keys left put
  // the next sweep at 1800 keys, 100 left at 1024.
  if (byKey_.size() >= forgetAt_) {
    Forget(now);
    forgetAt_ = std::max(kFirstForget, 2 * byKey_.size());
  }
  std::deque<UtcInstant>& times = byKey_[std::move(key)];
  const UtcInstant windowStart = After(now, -windowSeconds_);
  while (!times.empty() && times.front() < windowStart)
    times.pop_front();
  if (static_cast<int>(times.size()) >= limit_)
    return false;
  times.push_back(now);
  return true;
}

void AddressCreationLimit::GiveBack(std::string_view address, UtcInstant at) {
  const std::string key = Key(address);
  std::lock_guard lock(mutex_);
  const auto it = byKey_.find(key);
  if (it == byKey_.end())
    return;
  auto& times = it->second;
  // Searched from the newest. base() of a reverse iterator points one element further on, so
  // next() is applied first to erase the match itself.
  const auto taken = std::find(times.rbegin(), times.rend(), at);
  if (taken != times.rend())
    times.erase(std::next(taken).base());
}

std::size_t AddressCreationLimit::Addresses() {
  std::lock_guard lock(mutex_);
  return byKey_.size();
}

void AddressCreationLimit::Forget(UtcInstant now) {
  const UtcInstant windowStart = After(now, -windowSeconds_);
  for (auto it = byKey_.begin(); it != byKey_.end();) {
    auto& times = it->second;
    while (!times.empty() && times.front() < windowStart)
      times.pop_front();
    it = times.empty() ? byKey_.erase(it) : std::next(it);
  }
}

}  // namespace pursuit
