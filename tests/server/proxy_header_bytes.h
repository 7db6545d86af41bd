// PROXY protocol v2 headers written out byte by byte, as a load balancer sends them, for the
// tests of the parser and of the server behind one.
#pragma once

#include <string>

namespace pursuit::testing {

inline const std::string kProxySignature("\r\n\r\n\0\r\nQUIT\n", 12);

// The 16 fixed bytes: signature, version and command, family and transport, then `length`.
inline std::string ProxyFixed(unsigned char command, unsigned char family, std::size_t length) {
  return kProxySignature + static_cast<char>(command) + static_cast<char>(family) +
         static_cast<char>(length >> 8) + static_cast<char>(length & 0xff);
}

// A whole PROXY command for TCP over IPv4 (`source` 4 bytes) or IPv6 (16 bytes): from `source`
// port 50000 to the same family's documentation address port 8443.
inline std::string ProxyFrom(const std::string& source) {
  const bool v4 = source.size() == 4;
  const std::string destination =
      v4 ? std::string("\xc6\x33\x64\x01", 4)
         : std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x02";
  const std::string block = source + destination + "\xc3\x50\x20\xfb";
  return ProxyFixed(0x21, v4 ? 0x11 : 0x21, block.size()) + block;
}

inline const std::string kClientA("\xcb\x00\x71\x07", 4);  // 203.0.113.7
inline const std::string kClientB("\xcb\x00\x71\x08", 4);  // 203.0.113.8
inline const std::string kClientV6 =                       // 2001:db8::1
    std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x01";

}  // namespace pursuit::testing
