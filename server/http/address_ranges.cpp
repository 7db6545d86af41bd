/*
 * Listed and asked addresses are both brought into one 16-byte form, so a single comparison of
 * leading bits serves IPv4 and IPv6. The constructor stores each entry as bytes and a prefix
 * length out of 128, and Contains tries them until one matches.
 */
#include "http/address_ranges.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace pursuit {
namespace {

constexpr unsigned kMappedPrefix = 96;  // ::ffff:0:0/96 holds the IPv4 addresses

// The address as 16 bytes, IPv4 mapped into IPv6; how many of its bits were given (32 or 128).
std::optional<std::pair<std::array<unsigned char, 16>, unsigned>> Bytes(std::string_view text) {
  // inet_pton needs a terminated string, which a view does not promise.
  const std::string address(text);
  std::array<unsigned char, 16> bytes{};
  if (::inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1)
    return std::pair{bytes, 128u};
  bytes = {};
  bytes[10] = bytes[11] = 0xff;
  if (::inet_pton(AF_INET, address.c_str(), bytes.data() + 12) == 1)
    return std::pair{bytes, 32u};
  return std::nullopt;
}

bool SamePrefix(const std::array<unsigned char, 16>& a, const std::array<unsigned char, 16>& b,
                unsigned bits) {
  for (unsigned i = 0; i < 16 && bits > 0; ++i, bits -= std::min(bits, 8u)) {
    // A prefix of 20 bits compares two whole bytes, then the third under 0xf0. With 0 bits the
    // loop does not run and every address matches.
    const unsigned mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
    if ((a[i] & mask) != (b[i] & mask))
      return false;
  }
  return true;
}

}  // namespace

AddressRanges::AddressRanges(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    const auto slash = entry.find('/');
    const auto address = Bytes(std::string_view(entry).substr(0, slash));
    if (!address)
      throw std::invalid_argument("\"" + entry + "\" is no IP address or ADDRESS/BITS range");
    const auto& [bytes, given] = *address;
    unsigned bits = given;
    if (slash != std::string::npos) {
      const std::string digits = entry.substr(slash + 1);
      // The length and digit tests come before stoul, which would otherwise accept a sign or throw
      // on a huge number.
      if (digits.empty() || digits.size() > 3 ||
          digits.find_first_not_of("0123456789") != std::string::npos || std::stoul(digits) > given)
        throw std::invalid_argument("\"" + entry + "\": a range has at most " +
                                    std::to_string(given) + " bits");
      bits = static_cast<unsigned>(std::stoul(digits));
    }
    ranges_.push_back({bytes, bits + (given == 32 ? kMappedPrefix : 0)});
  }
}

bool AddressRanges::Contains(std::string_view address) const {
  const auto bytes = Bytes(address);
  if (!bytes)
    return false;
  for (const Range& range : ranges_)
    if (SamePrefix(range.bytes, bytes->first, range.prefix))
      return true;
  return false;
}

}  // namespace pursuit
