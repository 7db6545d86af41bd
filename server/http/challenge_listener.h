// The plain-HTTP listener (port 80 in production): it answers an ACME authority's http-01
// challenges from the folder certbot's webroot mode writes them to, and sends every other
// request to the HTTPS address of the settings. It serves nothing else, on a thread of its own.
#pragma once

#include <filesystem>
#include <string>

#include "http/plain_http_listener.h"

namespace pursuit {

class ChallengeListener {
 public:
  // Binds ADDRESS:PORT (0: a free one). `webroot` is the folder given to certbot's -w: the
  // challenges are in webroot/.well-known/acme-challenge/. `httpsOrigin` is
  // "https://HOST[:PORT]", the target of the redirects. Throws std::runtime_error.
  ChallengeListener(const std::string& address, unsigned short port, std::filesystem::path webroot,
                    std::string httpsOrigin);
  unsigned short port() const;

 private:
  PlainHttpListener listener_;
};

}  // namespace pursuit
