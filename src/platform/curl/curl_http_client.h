// The HTTP client on libcurl's multi interface: advanced without blocking once per frame,
// connections kept alive and shared (HTTP/2 where the server offers it), TLS always verified.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/http_client.h"

namespace pursuit {

class CurlHttpCall;

class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    std::string userAgent;
    // An extra CA certificate file (PEM) trusted beside the system's, for a local backend
    // with its own certificate; empty for the system's alone.
    std::string caFile;
    // An answer with a larger body fails as incomplete. The client configuration's
    // limits.bodyBytes.
    std::size_t maxBodyBytes = 64 * 1024 * 1024;
  };

  // Throws std::runtime_error when curl cannot start or the CA file cannot be read.
  explicit CurlHttpClient(Options options);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::unique_ptr<HttpCall> Send(HttpRequest request) override;
  // Moves every transfer on as far as it goes without waiting, then completes finished ones.
  void Poll() override;
  // Waits on the transfers' sockets, and no longer than curl's own next time-out.
  void WaitForActivity(double seconds) override;

  // Requests on the multi handle right now.
  std::size_t InFlight() const override { return calls_.size(); }

 private:
  friend class CurlHttpCall;
  void Remove(CurlHttpCall& call);

  Options options_;
  std::string caBundle_;  // the system's bundle followed by the extra file, when there is one
  void* multi_ = nullptr;
  std::unordered_set<CurlHttpCall*> calls_;
};

}  // namespace pursuit
