// Where a backend listens, taken apart from a base address such as "https://host:8443/api":
// what a connection needs (TLS or not, host, port) and the path that prefixes every target.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pursuit {

struct BackendAddress {
  bool tls = true;
  std::string host;
  std::string port;
  std::string path;  // "/api"; empty for the root

  // "http://" or "https://", a host (a bracketed IPv6 literal too), an optional port, an
  // optional path. Anything else: nothing.
  static std::optional<BackendAddress> Parse(std::string_view url);
  // "scheme://host:port", the part of a URL that the target follows.
  std::string Origin() const;
};

}  // namespace pursuit
