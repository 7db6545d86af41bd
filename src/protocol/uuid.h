// A UUID as the backend sends it: 8-4-4-4-12 hexadecimal text, printed in lower case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pursuit {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Accepts either letter case; anything but the hyphenated 36-character form is refused.
  static std::optional<Uuid> Parse(std::string_view text);
  std::string ToString() const;
  // The same text in a fixed buffer, for comparing ids without building a string.
  using Text = std::array<char, 36>;
  Text ToText() const;

  bool operator==(const Uuid&) const = default;
};

// For sets of ids: every byte counts, since a backend may vary only some of them.
struct UuidHash {
  std::size_t operator()(const Uuid& id) const noexcept {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const std::uint8_t b : id.bytes)
      h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace pursuit
