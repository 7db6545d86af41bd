#include "platform/headless/offline_http_client.h"

namespace pursuit {
namespace {

class FailedCall final : public HttpCall {
 public:
  explicit FailedCall(const std::string& url) {
    response_.outcome = HttpOutcome::ConnectionError;
    response_.error = "offline: no network in this run (" + url + ")";
  }
  bool Done() const override { return true; }
  const HttpResponse& Response() const override { return response_; }

 private:
  HttpResponse response_;
};

}  // namespace

std::unique_ptr<HttpCall> OfflineHttpClient::Send(HttpRequest request) {
  return std::make_unique<FailedCall>(request.url);
}

}  // namespace pursuit
