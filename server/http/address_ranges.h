// A list of IP addresses and CIDR ranges ("10.0.0.5", "10.0.1.0/24", "2001:db8::/32"), asked
// whether an address is on it: the peers trusted to name the client they relay. An IPv4 address
// mapped into IPv6, as a dual-stack socket shows one, is the IPv4 address.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pursuit {

class AddressRanges {
 public:
  // Throws std::invalid_argument naming the entry that is neither an address nor a range.
  explicit AddressRanges(const std::vector<std::string>& entries = {});

  // Any address text, such as a connection's peer; false for text that is no address.
  bool Contains(std::string_view address) const;
  bool empty() const { return ranges_.empty(); }

 private:
  struct Range {
    std::array<unsigned char, 16> bytes;  // IPv4 as mapped into IPv6
    unsigned prefix;                      // leading bits that must match, of the 128
  };
  std::vector<Range> ranges_;
};

}  // namespace pursuit
