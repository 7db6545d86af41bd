// Runs the real pursuit-headless binary on a script, for end-to-end tests.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pursuit::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<nlohmann::json> lines;  // the lines of standard output that are JSON
};

// A loopback port that is bound and never listened on: a connection to it is refused, and
// nothing else can take the port while this object lives.
class RefusingPort {
 public:
  RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort();
  int port() const { return port_; }
  // "127.0.0.1:PORT"
  std::string HostAndPort() const;

 private:
  int socket_ = -1;
  int port_ = -1;
};

// The shipped configuration with its backend and catch host moved to `hostAndPort` (over plain
// HTTP), written to DIR/client.json; returns that path. Runs that must not reach a backend use
// it with a RefusingPort, so that whatever listens on the shipped address cannot change them.
std::filesystem::path WriteConfigForBackend(const std::filesystem::path& dir,
                                            const std::string& hostAndPort);

// Runs `binary options --prefs DIR/prefs.json --script DIR/script.txt` and waits for it.
RunResult RunHeadless(const std::string& binary, const std::filesystem::path& dir,
                      const std::string& script, const std::string& options);

}  // namespace pursuit::testing
