#include "http/proxy_header.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace pursuit {
namespace {

constexpr std::array<unsigned char, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                      0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::size_t kFixed = 16;
constexpr unsigned kLocal = 0x0, kProxy = 0x1;
constexpr unsigned kUnspecified = 0x0, kInet = 0x1, kInet6 = 0x2, kUnix = 0x3;
constexpr unsigned kLastTransport = 0x2;  // unspecified, stream, datagram

ProxyHeader Malformed() {
  return {ProxyHeader::Status::malformed, 0, {}};
}

std::string AddressText(int family, const unsigned char* address) {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family, address, text, sizeof text);
  return text;
}

}  // namespace

ProxyHeader ParseProxyHeader(std::span<const unsigned char> bytes) {
  // The signature is checked on what came so far: a TLS hello or anything else is refused at its
  // first byte, before the peer is waited for.
  const std::size_t have = std::min(bytes.size(), kSignature.size());
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(have),
                  kSignature.begin()))
    return Malformed();
  if (bytes.size() < kFixed)
    return {ProxyHeader::Status::incomplete, kFixed, {}};
  const unsigned version = bytes[12] >> 4, command = bytes[12] & 0xF;
  const unsigned family = bytes[13] >> 4, transport = bytes[13] & 0xF;
  const std::size_t length = std::size_t{bytes[14]} << 8 | bytes[15];
  if (version != 2 || (command != kLocal && command != kProxy) || family > kUnix ||
      transport > kLastTransport || length > kMaxProxyHeaderBody)
    return Malformed();
  const std::size_t size = kFixed + length;
  if (bytes.size() < size)
    return {ProxyHeader::Status::incomplete, size, {}};
  ProxyHeader header{ProxyHeader::Status::complete, size, {}};
  // LOCAL: the proxy's own connection (its health check); the addresses, if any, mean nothing.
  if (command == kLocal || family == kUnspecified)
    return header;
  // Source and destination addresses, then (for IP) their two ports.
  const std::size_t needed = family == kInet    ? 2 * 4 + 2 * 2
                             : family == kInet6 ? 2 * 16 + 2 * 2
                                                : 2 * 108;
  if (length < needed)
    return Malformed();
  const unsigned char* addresses = bytes.data() + kFixed;
  if (family == kInet)
    header.source = AddressText(AF_INET, addresses);
  else if (family == kInet6)
    header.source = AddressText(AF_INET6, addresses);
  return header;
}

}  // namespace pursuit
