// Random ids and join codes for new games, items and pings, safe to use from every thread.
#pragma once

#include <mutex>
#include <random>
#include <string>
#include <string_view>

namespace pursuit {

// Join codes: five characters without the look-alikes 0/O, 1/I/L, so a code read aloud or off
// a screen is typed right.
inline constexpr std::string_view kJoinCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kJoinCodeLength = 5;

class IdSource {
 public:
  IdSource();
  explicit IdSource(std::uint64_t seed);
  virtual ~IdSource() = default;

  // A version 4 UUID in lower-case 8-4-4-4-12 text.
  std::string NewUuid();
  // Virtual so that a test can hand two instances the same codes.
  virtual std::string NewJoinCode();
  // 0 to count - 1.
  std::size_t Pick(std::size_t count);

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace pursuit
