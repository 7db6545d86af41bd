/*
 * Stands in for a network: Send records a request and queues it, and Poll later fills in the
 * response from the table of answers. The HttpCall handed to the caller shares a Pending with that
 * queue. The caller's side owns it and the queue just watches it, so dropping the call cancels it.
 * Answers are looked up during Poll, so one set after Send still counts.
 */
#include "scripted_http_client.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace pursuit::testing {

struct ScriptedHttpClient::Pending {
  Request request;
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
  // The lasting owner of the shared state; when the call is destroyed, the client's weak pointer
  // expires.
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

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the sign: "%3D" becomes "=", while a cut-off "%3" is copied as it
    // is.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> query;
  const auto start = target.find('?');
  if (start == std::string::npos)
    return query;
  // Splits before decoding, so an encoded "&" stays inside its value: "k=a%26b" gives "a&b". For a
  // repeated key the last value wins, and a key without "=" gets an empty one.
  std::istringstream pairs(target.substr(start + 1));
  for (std::string pair; std::getline(pairs, pair, '&');) {
    const auto eq = pair.find('=');
    query[PercentDecode(pair.substr(0, eq))] =
        eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
  }
  return query;
}

}  // namespace

void ScriptedHttpClient::Answer(const std::string& function, std::string body, int status) {
  // A fixed body is wrapped as a function too, so Poll treats both kinds of answer alike. A later
  // Answer for the same key replaces the earlier.
  answers_[function] = {[body = std::move(body)](const Request&) { return body; }, status};
}

void ScriptedHttpClient::Answer(const std::string& function, Reply reply) {
  answers_[function] = {std::move(reply), 200};
}

void ScriptedHttpClient::Hold(const std::string& function) {
  // Looked at in Poll, so a call already sent can still be held.
  held_.insert(function);
}

void ScriptedHttpClient::Release(const std::string& function) {
  held_.erase(function);
}

std::vector<std::string> ScriptedHttpClient::Requests(const std::string& function) const {
  std::vector<std::string> out;
  for (const Request& r : requests_) {
    if (r.function == function)
      out.push_back(r.target);
  }
  return out;
}

std::vector<ScriptedHttpClient::Request> ScriptedHttpClient::Calls(
    const std::string& function) const {
  std::vector<Request> out;
  for (const Request& r : requests_) {
    if (r.function == function)
      out.push_back(r);
  }
  return out;
}

ClientConfig ScriptedHttpClient::Config(const std::string& shippedConfig) {
  ClientConfig config = LoadClientConfig(shippedConfig);
  // Just the base address changes; the other settings stay as loaded.
  for (auto& [name, f] : config.functions)
    f.function.baseLink.url = std::string(kBase) + "/api";
  return config;
}

std::string ScriptedHttpClient::CatchUrlTemplate() {
  return std::string(kBase) + "/api/TryCatch?id={0}&gameId={1}";
}

std::unique_ptr<HttpCall> ScriptedHttpClient::Send(HttpRequest request) {
  auto pending = std::make_shared<Pending>();
  Request& r = pending->request;
  std::tie(r.target, r.function) = TargetAndFunction(request.url);
  r.method = request.method;
  r.query = QueryOf(r.target);
  r.body = request.body;
  // A copy for the record, which stays after the call is dropped; clearing the record does not
  // touch calls in flight.
  requests_.push_back(r);
  pending_.push_back(pending);
  return std::make_unique<ScriptedCall>(std::move(pending));
}

void ScriptedHttpClient::Poll() {
  // Collects the held calls in their order, to become the new queue.
  std::vector<std::weak_ptr<Pending>> waiting;
  for (const auto& weak : pending_) {
    // Keeps the state alive for this turn, even if the reply function drops the call.
    const auto call = weak.lock();
    if (!call)
      continue;  // cancelled
    if (held_.count(call->request.function) != 0) {
      waiting.push_back(weak);
      continue;
    }
    // The whole target is tried first, so an answer for "/api/GetItems?x=1" beats one for
    // "GetItems".
    auto it = answers_.find(call->request.target);
    if (it == answers_.end())
      it = answers_.find(call->request.function);
    const int status = it == answers_.end() ? 404 : it->second.status;
    // As from a real server: an error status comes with its body.
    call->response.status = status;
    if (it != answers_.end())
      call->response.body = it->second.reply(call->request);
    if (status >= 200 && status < 300) {
      call->response.outcome = HttpOutcome::Success;
    } else {
      call->response.outcome = HttpOutcome::ProtocolError;
      call->response.error = "HTTP " + std::to_string(status);
    }
    call->done = true;
  }
  // Answered and cancelled calls leave the queue here, so none is answered twice.
  pending_ = std::move(waiting);
}

std::size_t ScriptedHttpClient::InFlight() const {
  // Held calls count as in flight; cancelled ones, still queued until the next Poll, do not.
  return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(),
                                                [](const auto& weak) { return !weak.expired(); }));
}

}  // namespace pursuit::testing
