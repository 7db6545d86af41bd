/*
 * Draws UUIDs, join codes and indexes from one shared engine, under the mutex because every draw
 * changes the engine's state.
 */
#include "rules/id_source.h"

#include <array>

namespace pursuit {

IdSource::IdSource() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device()};
  engine_.seed(seed);
}

IdSource::IdSource(std::uint64_t seed) : engine_(seed) {}

std::string IdSource::NewUuid() {
  std::array<std::uint8_t, 16> b{};
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < b.size(); i += 8) {
      const std::uint64_t r = engine_();
      for (std::size_t j = 0; j < 8; ++j)
        b[i + j] = static_cast<std::uint8_t>(r >> (8 * j));
    }
  }
  // Sets the version nibble to 4 and the top two variant bits to 10: 0xff becomes 0x4f here and
  // 0xbf in byte 8.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += '-';
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 0xf];
  }
  return text;
}

// Holds no lock itself: Pick locks for each character, and the mutex is not recursive.
std::string IdSource::NewJoinCode() {
  std::string code;
  for (std::size_t i = 0; i < kJoinCodeLength; ++i)
    code += kJoinCodeAlphabet[Pick(kJoinCodeAlphabet.size())];
  return code;
}

// Needs count of at least 1, since 0 - 1 wraps to the largest size_t.
std::size_t IdSource::Pick(std::size_t count) {
  std::lock_guard lock(mutex_);
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine_);
}

}  // namespace pursuit
