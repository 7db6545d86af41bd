// The HTTPS front of the backend: TLS, HTTP/1.1 with keep-alive, one coroutine per
// connection on an io_context run by a thread per core. The handler runs on separate pools of
// blocking-work threads, one for reads and one for writes, so that a request waiting for
// storage holds up no other connection and a read never waits for a commit.
// Beast and Asio stay inside the .cpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "http/http_exchange.h"

namespace pursuit {

class HttpsServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpQuery&)>;
  // True for a request whose handler may write, and so wait for a commit.
  using Classifier = std::function<bool(const HttpQuery&)>;

  // Loads the certificate chain and key (PEM) and binds the address; port 0 picks a free one.
  // Throws std::runtime_error with the reason.
  HttpsServer(const std::string& address, unsigned short port,
              const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
              Handler handler, Classifier writes);
  ~HttpsServer();

  unsigned short port() const;

  // Runs `task` every `period` on the write threads, first after one period.
  void Every(std::chrono::seconds period, std::function<void()> task);

  // Serves on `threads` network threads, with `readThreads` and `writeThreads` running the
  // handler, until Stop or SIGINT/SIGTERM; returns when all have ended. Call it once.
  void Run(unsigned threads, unsigned readThreads, unsigned writeThreads);
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pursuit
