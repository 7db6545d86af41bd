// The binary PROXY protocol header (version 2) a load balancer such as HAProxy (`send-proxy-v2`)
// sends before the TLS bytes, naming the client it relays. Parsed from bytes alone, so that it
// can be tested and fuzzed without a socket; only peers the operator trusts are asked for one.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace pursuit {

struct ProxyHeader {
  enum class Status {
    incomplete,  // `size` bytes are needed to go on
    malformed,   // not a version 2 header, or one this server does not take
    complete,    // the header is the first `size` bytes
  };
  Status status = Status::incomplete;
  std::size_t size = 0;
  // The client's address as text ("203.0.113.7", "2001:db8::1"); empty when the header names
  // none (a LOCAL health check of the proxy, an unspecified or a UNIX family): the connection's
  // own address stands.
  std::string source;
};

// The most bytes of addresses and extensions taken after the 16 fixed ones; a longer header is
// malformed. HAProxy's, with every extension it knows, stays well within.
inline constexpr std::size_t kMaxProxyHeaderBody = 1024;

// Reads a header at the start of `bytes`, which may hold fewer bytes than it: then `size` says
// how many are needed, and a call with that many finishes it. Bytes after it are not looked at.
ProxyHeader ParseProxyHeader(std::span<const unsigned char> bytes);

}  // namespace pursuit
