/*
 * Compares dotted versions number by number, not as text, so 1.9 is below 1.10; malformed text on
 * either side throws BadRequest.
 */
#include "rules/client_version.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rules/request_refused.h"

namespace pursuit {
namespace {

std::vector<std::uint32_t> Groups(std::string_view text) {
  std::vector<std::uint32_t> groups{0};
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0)
        throw BadRequest("version: not a dotted number");
      groups.push_back(0);
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 9) {
      // At most nine digits get here, so a group stays within 999999999 and fits 32 bits.
      groups.back() = groups.back() * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
    } else {
      throw BadRequest("version: not a dotted number");
    }
  }
  if (digits == 0 || groups.size() > 8)
    throw BadRequest("version: not a dotted number");
  return groups;
}

}  // namespace

bool VersionBelow(std::string_view version, std::string_view minimum) {
  auto a = Groups(version);
  auto b = Groups(minimum);
  // Missing groups count as zero, so 1.2 is not below 1.2.0.
  a.resize(std::max(a.size(), b.size()), 0);
  b.resize(a.size(), 0);
  return a < b;
}

}  // namespace pursuit
