// An HTTP client for runs without a network: every request fails as unreachable, at the next
// Poll() as the interface's timing rule has it.
#pragma once

#include <memory>
#include <vector>

#include "platform/http_client.h"

namespace pursuit {

class OfflineHttpClient final : public HttpClient {
 public:
  std::unique_ptr<HttpCall> Send(HttpRequest request) override;
  void Poll() override;
  std::size_t InFlight() const override;

  struct Outcome;

 private:
  // Calls sent and not yet failed; a call destroyed meanwhile has expired.
  std::vector<std::weak_ptr<Outcome>> waiting_;
};

}  // namespace pursuit
