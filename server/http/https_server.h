// The HTTPS front of the backend: TLS, HTTP/1.1 with keep-alive, one coroutine per
// connection, a network thread per core, each running an io_context of its own. A request that may
// wait (for a commit, a lock, another server) runs its handler on a pool of blocking-work threads,
// one pool for reads and one for writes, so that it holds up no other connection and a read never
// waits for a commit; a request that never waits runs on its network thread and is spared the hops.
// A handler may also answer later, from any thread (a write answered after its flush): its
// connection waits for the answer without holding a thread.
// Beast and Asio stay inside the .cpp.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "http/address_ranges.h"
#include "http/http_exchange.h"

namespace pursuit {

class HttpsServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpQuery&)>;
  // The answer, or the error that the handler would have thrown (a 500, logged). Called once.
  using Reply = std::function<void(std::exception_ptr error, HttpAnswer answer)>;
  // Called on the network thread; calls `reply` once, from any thread, or throws before it did.
  using LaterHandler = std::function<void(const HttpQuery&, Reply reply)>;
  // Where a request's handler runs: on its network thread when it can never wait, else on the
  // read or the write pool; `answeredLater` is the later handler on the network thread.
  enum class RunOn { networkThread, readPool, writePool, answeredLater };
  using Classifier = std::function<RunOn(const HttpQuery&)>;

  // Loads the certificate chain and key (PEM; server_certificate.h) and binds the address;
  // port 0 picks a free one. Throws std::runtime_error with the reason. On SIGHUP it loads the
  // two files again for the connections that come after; open ones keep their certificate.
  // A peer in `proxies` must open with a PROXY protocol v2 header (proxy_header.h), and the
  // client's address in it is the request's `peer`; any other peer's header is taken as TLS, and
  // fails, so that no client names its own address.
  HttpsServer(const std::string& address, unsigned short port,
              const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
              Handler handler, Classifier classify, LaterHandler later = nullptr,
              AddressRanges proxies = AddressRanges());
  ~HttpsServer();

  unsigned short port() const;
  std::size_t openConnections() const;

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
