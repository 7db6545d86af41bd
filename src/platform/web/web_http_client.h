// HTTP through the page's fetch, each request with its own time-out (an AbortController). The
// page keeps finished answers until the frame's poll takes them, so outcomes change only there.
#pragma once

#include <cstdint>
#include <map>

#include "platform/http_client.h"

namespace pursuit {

class WebHttpCall;

class WebHttpClient final : public HttpClient {
 public:
  WebHttpClient() = default;
  WebHttpClient(const WebHttpClient&) = delete;
  WebHttpClient& operator=(const WebHttpClient&) = delete;
  ~WebHttpClient() override;

  std::unique_ptr<HttpCall> Send(HttpRequest request) override;
  void Poll() override;
  std::size_t InFlight() const override { return calls_.size(); }

 private:
  friend class WebHttpCall;
  void Forget(int id) { calls_.erase(id); }

  int nextId_ = 1;
  std::map<int, WebHttpCall*> calls_;
};

}  // namespace pursuit
