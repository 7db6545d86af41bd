// The PROXY protocol v2 header as bytes: what a load balancer sends, what a client trying to
// pass for another sends, and the list of peers trusted to send one.
#include "http/proxy_header.h"

#include <gtest/gtest.h>

#include <string>

#include "http/address_ranges.h"
#include "proxy_header_bytes.h"

namespace pursuit {
namespace {

using Status = ProxyHeader::Status;

using testing::kClientA;
using testing::kClientV6;
using testing::kProxySignature;
using testing::ProxyFixed;
using testing::ProxyFrom;

// Each row gives the parser one buffer and checks all three fields of its result, so a refused or
// unfinished header must also leave the source empty. The rows vary one part of a well-formed
// header at a time: signature, version, command, family, transport, length.
TEST(ProxyHeaderTest, HeadersAreReadTakenApartOrRefused) {
  const std::string inet = ProxyFrom(kClientA);
  // The 12 bytes after the fixed 16: two IPv4 addresses of 4 bytes and two ports of 2. Rows put it
  // behind other fixed parts to change a single field.
  const std::string inetBlock = inet.substr(16);
  struct Case {
    const char* what;
    std::string bytes;
    Status status;
    // When complete, the bytes the header takes, 16 plus its length field; when incomplete, the
    // total needed as far as it is known; when malformed, 0. Cut at 20 bytes, the IPv4 header
    // already tells its length, so 28 is expected; with 7 bytes only the fixed 16 can be asked
    // for.
    std::size_t size;
    std::string source;
  };
  // An extension counts towards the length, so 12 + 5 gives 16 + 17 = 33, while TLS bytes beyond
  // the length leave the size at 28. The length limit is 1024: 1025 is refused from the fixed part
  // alone, without waiting for the rest.
  const Case cases[] = {
      {"IPv4 over TCP", inet, Status::complete, 28, "203.0.113.7"},
      {"IPv6 over TCP", ProxyFrom(kClientV6), Status::complete, 52, "2001:db8::1"},
      {"the TLS bytes after it are not looked at", inet + "\x16\x03\x01", Status::complete, 28,
       "203.0.113.7"},
      {"an extension after the addresses is skipped",
       ProxyFixed(0x21, 0x11, 12 + 5) + inetBlock + std::string("\x04\x00\x02xy", 5),
       Status::complete, 33, "203.0.113.7"},
      {"LOCAL, a health check: no address", ProxyFixed(0x20, 0x00, 0), Status::complete, 16, ""},
      {"LOCAL with addresses, which mean nothing", ProxyFixed(0x20, 0x11, 12) + inetBlock,
       Status::complete, 28, ""},
      {"an unspecified family", ProxyFixed(0x21, 0x00, 0), Status::complete, 16, ""},
      {"a UNIX socket: no IP address", ProxyFixed(0x21, 0x31, 216) + std::string(216, 'u'),
       Status::complete, 232, ""},
      {"nothing yet", "", Status::incomplete, 16, ""},
      {"part of the signature", kProxySignature.substr(0, 7), Status::incomplete, 16, ""},
      {"truncated in the addresses", inet.substr(0, 20), Status::incomplete, 28, ""},
      {"a TLS hello, no header", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
       Status::malformed, 0, ""},
      {"a bad signature", std::string("\r\n\r\n\0\r\nquit\n", 12) + inet.substr(12),
       Status::malformed, 0, ""},
      {"version 1, as text", "PROXY TCP4 203.0.113.7 198.51.100.1 50000 8443\r\n",
       Status::malformed, 0, ""},
      {"version 1 in the binary form", ProxyFixed(0x11, 0x11, 12) + inetBlock, Status::malformed, 0,
       ""},
      {"an unassigned command", ProxyFixed(0x22, 0x11, 12) + inetBlock, Status::malformed, 0, ""},
      {"an unknown family", ProxyFixed(0x21, 0x41, 216) + std::string(216, 'u'), Status::malformed,
       0, ""},
      {"an unknown transport", ProxyFixed(0x21, 0x13, 12) + inetBlock, Status::malformed, 0, ""},
      {"a length too short for IPv4", ProxyFixed(0x21, 0x11, 8) + inetBlock.substr(0, 8),
       Status::malformed, 0, ""},
      {"a length too short for IPv6", ProxyFixed(0x21, 0x21, 12) + inetBlock, Status::malformed, 0,
       ""},
      {"a length too short for UNIX", ProxyFixed(0x21, 0x31, 12) + inetBlock, Status::malformed, 0,
       ""},
      {"oversized", ProxyFixed(0x21, 0x11, 1025), Status::malformed, 0, ""},
      {"the largest taken", ProxyFixed(0x21, 0x11, 1024) + inetBlock + std::string(1012, '\0'),
       Status::complete, 1040, "203.0.113.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size is passed explicitly because the signature and the addresses contain zero bytes.
    const ProxyHeader header =
        ParseProxyHeader({reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()});
    EXPECT_EQ(header.status, c.status);
    EXPECT_EQ(header.size, c.size);
    EXPECT_EQ(header.source, c.source);
  }
}

TEST(ProxyHeaderTest, TrustedPeersAreAddressesAndRanges) {
  const AddressRanges ranges({"10.0.0.5", "172.16.0.0/12", "192.168.1.0/24", "2001:db8::/32"});
  // An IPv4 address in its IPv6-mapped form matches the IPv4 entry, and text that is no address is
  // in no range.
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.5", true},         {"10.0.0.6", false},      {"::ffff:10.0.0.5", true},
      {"172.16.0.1", true},       {"172.31.255.255", true}, {"172.32.0.0", false},
      {"172.15.255.255", false},  {"192.168.1.77", true},   {"192.168.2.1", false},
      {"2001:db8:ffff::9", true}, {"2001:db9::1", false},   {"::1", false},
      {"127.0.0.1", false},       {"no address", false},    {"", false},
  };
  for (const auto& [address, contained] : cases)
    EXPECT_EQ(ranges.Contains(address), contained) << address;
  // An empty list contains nothing, and a range of one family never takes in the other, even with
  // prefix 0.
  EXPECT_FALSE(AddressRanges().Contains("127.0.0.1"));
  EXPECT_TRUE(AddressRanges({"0.0.0.0/0"}).Contains("198.51.100.1"));
  EXPECT_FALSE(AddressRanges({"0.0.0.0/0"}).Contains("2001:db8::1"));
  EXPECT_TRUE(AddressRanges({"::1"}).Contains("::1"));
  // A bad entry throws when the list is built: a prefix beyond 32 or 128, empty, negative or with
  // trailing letters, a host name, a short address or none.
  for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "10.0.0.0/2a", "::/129", "localhost",
                          "10.0.0", "/8", "10.0.0.0/-1"})
    EXPECT_THROW(AddressRanges({bad}), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace pursuit
