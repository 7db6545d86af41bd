/*
 * Fails requests without touching a network. Send() creates an Outcome owned by the returned call
 * and watched through a weak pointer; Poll() later marks it as failed, which the call then
 * reports.
 */
#include "platform/headless/offline_http_client.h"

#include <algorithm>
#include <string>

namespace pursuit {

struct OfflineHttpClient::Outcome {
  HttpResponse response;
  bool done = false;
};

namespace {

class FailedCall final : public HttpCall {
 public:
  explicit FailedCall(std::shared_ptr<OfflineHttpClient::Outcome> outcome)
      : outcome_(std::move(outcome)) {}
  bool Done() const override { return outcome_->done; }
  const HttpResponse& Response() const override { return outcome_->response; }

 private:
  std::shared_ptr<OfflineHttpClient::Outcome> outcome_;
};

}  // namespace

std::unique_ptr<HttpCall> OfflineHttpClient::Send(HttpRequest request) {
  auto outcome = std::make_shared<Outcome>();
  outcome->response.error = "offline: no network in this run (" + request.url + ")";
  waiting_.push_back(outcome);
  // Moving the pointer leaves the call as the sole owner, so destroying the call drops the
  // request.
  return std::make_unique<FailedCall>(std::move(outcome));
}

void OfflineHttpClient::Poll() {
  for (const auto& weak : waiting_) {
    // The lock skips calls that were destroyed before this poll.
    if (auto outcome = weak.lock()) {
      outcome->response.outcome = HttpOutcome::ConnectionError;
      outcome->done = true;
    }
  }
  waiting_.clear();
}

// Abandoned calls stop counting at once, even before Poll() clears their entries.
std::size_t OfflineHttpClient::InFlight() const {
  return static_cast<std::size_t>(std::count_if(waiting_.begin(), waiting_.end(),
                                                [](const auto& weak) { return !weak.expired(); }));
}

}  // namespace pursuit
