// An HTTP client that answers every request at once with one prepared body, so that a
// benchmark times the request layer and the handlers without a network. The body is copied
// into each answer, as a real client assembles it; a body put in `next` is moved into the
// next answer instead, so that a metered run counts only what handling the answer costs.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/http_client.h"

namespace pursuit::bench {

class CannedHttpClient final : public HttpClient {
 public:
  std::string body;
  std::string next;

  std::unique_ptr<HttpCall> Send(HttpRequest) override {
    auto call = std::make_unique<Call>();
    call->response.outcome = HttpOutcome::Success;
    call->response.status = 200;
    if (next.empty())
      call->response.body = body;
    else
      call->response.body = std::move(next);
    next.clear();
    return call;
  }
  void Poll() override {}
  std::size_t InFlight() const override { return 0; }

 private:
  struct Call final : HttpCall {
    bool Done() const override { return true; }
    const HttpResponse& Response() const override { return response; }
    HttpResponse response;
  };
};

}  // namespace pursuit::bench
