// An HTTP client for runs without a network: every request fails at once as unreachable.
#pragma once

#include "platform/http_client.h"

namespace pursuit {

class OfflineHttpClient final : public HttpClient {
 public:
  std::unique_ptr<HttpCall> Send(HttpRequest request) override;
  void Poll() override {}
  std::size_t InFlight() const override { return 0; }
};

}  // namespace pursuit
