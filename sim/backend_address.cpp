/*
 * Splits a base address into TLS flag, host, port and path, and joins the first three back into an
 * origin.
 */
#include "sim/backend_address.h"

namespace pursuit {

std::optional<BackendAddress> BackendAddress::Parse(std::string_view url) {
  BackendAddress a;
  if (url.starts_with("https://")) {
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    a.tls = false;
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  if (slash != std::string_view::npos)
    a.path = std::string(url.substr(slash));
  // Both "/api" and "/api/" give "/api", and a lone "/" gives an empty path.
  while (a.path.ends_with('/'))
    a.path.pop_back();
  std::size_t hostEnd = 0;
  if (authority.starts_with('[')) {
    hostEnd = authority.find(']');
    if (hostEnd == std::string_view::npos)
      return std::nullopt;
    // The brackets are dropped: "[::1]:8080" gives host "::1" and leaves hostEnd on the colon.
    a.host = std::string(authority.substr(1, hostEnd - 1));
    ++hostEnd;
  } else {
    hostEnd = authority.find(':');
    if (hostEnd == std::string_view::npos)
      hostEnd = authority.size();
    a.host = std::string(authority.substr(0, hostEnd));
  }
  if (a.host.empty())
    return std::nullopt;
  if (hostEnd < authority.size()) {
    // What follows the host must be a colon and at least one more character, so "host:" is
    // refused.
    if (authority[hostEnd] != ':' || hostEnd + 1 == authority.size())
      return std::nullopt;
    a.port = std::string(authority.substr(hostEnd + 1));
    for (char c : a.port) {
      if (c < '0' || c > '9')
        return std::nullopt;
    }
  } else {
    a.port = a.tls ? "443" : "80";
  }
  return a;
}

std::string BackendAddress::Origin() const {
  // Parse cuts an unbracketed host at its first colon, so a colon in a parsed host means it came
  // in brackets and needs them back.
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" + port;
}

}  // namespace pursuit
