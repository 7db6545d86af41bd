// The real pursuit-server as a child process on a free loopback port, and a TLS client that
// keeps its connection open, for the tests of its certificates: started with the arguments a
// test gives, its log waited on, sent SIGHUP.
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace pursuit::testing {

class RunningServer {
 public:
  // Runs PURSUIT_SERVER with `args` after --listen 127.0.0.1:0; its output goes to `dir`.
  RunningServer(const std::filesystem::path& dir, const std::vector<std::string>& args);

  // Waits until the server listens; false when it exited first (then exitStatus says how).
  bool Started();
  std::optional<int> exitStatus() { return process_.Wait(std::chrono::seconds(20)); }
  unsigned short port() const { return port_; }
  std::string log() const;
  // Waits until the log holds `text` after what it held at the last MarkLog or Hangup.
  bool LogShows(const std::string& text);
  void MarkLog();
  void Hangup();
  pid_t pid() const { return process_.pid(); }

 private:
  std::filesystem::path out_, err_;
  ChildProcess process_;
  unsigned short port_ = 0;
  std::size_t logSeen_ = 0;
};

// An HTTPS client trusting `caFile` alone; its connection stays open between requests.
class TlsClient {
 public:
  struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    long connects = 0;    // 0: the open connection answered
    std::string leafPem;  // the certificate the server showed on a new connection
    std::string body;
  };
  explicit TlsClient(std::filesystem::path caFile);
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;
  // GET https://HOST:PORT/PATH, HOST resolved to 127.0.0.1.
  Reply Get(const std::string& host, unsigned short port, const std::string& path);

 private:
  std::filesystem::path caFile_;
  CURL* curl_;
  curl_slist* resolve_ = nullptr;
};

}  // namespace pursuit::testing
