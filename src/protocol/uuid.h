// A UUID as the backend sends it: 8-4-4-4-12 hexadecimal text, printed in lower case.
#pragma once

#include <array>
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

  bool operator==(const Uuid&) const = default;
};

}  // namespace pursuit
