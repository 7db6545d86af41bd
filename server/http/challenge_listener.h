// The plain-HTTP listener (port 80 in production): it answers an ACME authority's http-01
// challenges from the folder certbot's webroot mode writes them to, and sends every other
// request to the HTTPS address of the settings. It serves nothing else. It runs on a thread of
// its own; Beast and Asio stay inside the .cpp.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace pursuit {

class ChallengeListener {
 public:
  // Binds ADDRESS:PORT (0: a free one). `webroot` is the folder given to certbot's -w: the
  // challenges are in webroot/.well-known/acme-challenge/. `httpsOrigin` is
  // "https://HOST[:PORT]", the target of the redirects. Throws std::runtime_error.
  ChallengeListener(const std::string& address, unsigned short port, std::filesystem::path webroot,
                    std::string httpsOrigin);
  // Stops and joins its thread.
  ~ChallengeListener();

  unsigned short port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pursuit
