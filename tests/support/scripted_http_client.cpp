#include "scripted_http_client.h"

#include <algorithm>
#include <utility>

namespace pursuit::testing {

struct ScriptedHttpClient::Pending {
  std::string target;    // "/api/Name?query"
  std::string function;  // "Name"
  HttpResponse response;
  bool done = false;
};

namespace {

class ScriptedCall final : public HttpCall {
 public:
  explicit ScriptedCall(std::shared_ptr<ScriptedHttpClient::Pending> pending)
      : pending_(std::move(pending)) {}
  bool Done() const override { return pending_->done; }
  const HttpResponse& Response() const override { return pending_->response; }

 private:
  std::shared_ptr<ScriptedHttpClient::Pending> pending_;
};

// "/api/Name?query" of "http://host/api/Name?query", and "Name" of it.
std::pair<std::string, std::string> TargetAndFunction(const std::string& url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string target = slash == std::string::npos ? "/" : url.substr(slash);
  const auto end = target.find('?');
  const std::string path = target.substr(0, end);
  return {target, path.substr(path.rfind('/') + 1)};
}

}  // namespace

void ScriptedHttpClient::Answer(const std::string& function, std::string body, int status) {
  answers_[function] = {std::move(body), status};
}

void ScriptedHttpClient::Hold(const std::string& function) {
  held_.insert(function);
}

void ScriptedHttpClient::Release(const std::string& function) {
  held_.erase(function);
}

std::vector<std::string> ScriptedHttpClient::Requests(const std::string& function) const {
  std::vector<std::string> out;
  for (const std::string& r : requests_) {
    if (TargetAndFunction(kBase + r).second == function)
      out.push_back(r);
  }
  return out;
}

ClientConfig ScriptedHttpClient::Config(const std::string& shippedConfig) {
  ClientConfig config = LoadClientConfig(shippedConfig);
  for (auto& [name, f] : config.functions)
    f.function.baseLink.url = std::string(kBase) + "/api";
  return config;
}

std::string ScriptedHttpClient::CatchUrlTemplate() {
  return std::string(kBase) + "/api/TryCatch?id={0}&gameId={1}";
}

std::unique_ptr<HttpCall> ScriptedHttpClient::Send(HttpRequest request) {
  auto pending = std::make_shared<Pending>();
  std::tie(pending->target, pending->function) = TargetAndFunction(request.url);
  requests_.push_back(pending->target);
  pending_.push_back(pending);
  return std::make_unique<ScriptedCall>(std::move(pending));
}

void ScriptedHttpClient::Poll() {
  std::vector<std::weak_ptr<Pending>> waiting;
  for (const auto& weak : pending_) {
    const auto call = weak.lock();
    if (!call)
      continue;  // cancelled
    if (held_.count(call->function) != 0) {
      waiting.push_back(weak);
      continue;
    }
    auto it = answers_.find(call->target);
    if (it == answers_.end())
      it = answers_.find(call->function);
    const int status = it == answers_.end() ? 404 : it->second.second;
    // As from a real server: an error status comes with its body.
    call->response.status = status;
    if (it != answers_.end())
      call->response.body = it->second.first;
    if (status >= 200 && status < 300) {
      call->response.outcome = HttpOutcome::Success;
    } else {
      call->response.outcome = HttpOutcome::ProtocolError;
      call->response.error = "HTTP " + std::to_string(status);
    }
    call->done = true;
  }
  pending_ = std::move(waiting);
}

std::size_t ScriptedHttpClient::InFlight() const {
  return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(),
                                                [](const auto& weak) { return !weak.expired(); }));
}

}  // namespace pursuit::testing
