/*
 * Carries HTTP requests to the page and brings the answers back. Send gives each request an id,
 * files the call under it in calls_ and passes the request on as JSON; Poll later matches finished
 * answers to calls by that id. The caller owns the call while the client keeps a bare pointer, so
 * whichever is destroyed first must tell the other.
 */
#include "platform/web/web_http_client.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "platform/web/web_js.h"

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
// The request goes as JSON: method, url, headers, body, timeout (seconds, 0 for none).
EM_JS(void, web_http_send, (int id, const char* request),
      { PursuitHost.http.send(id, JSON.parse(UTF8ToString(request))); });
EM_JS(void, web_http_cancel, (int id), { PursuitHost.http.cancel(id); });
// The next finished answer as JSON (id, outcome, status, body, error), or nullptr.
EM_JS(char*, web_http_next, (), {
  const done = PursuitHost.http.next();
  return done ? allocateUTF8(JSON.stringify(done)) : 0;
});
// clang-format on

}  // namespace

class WebHttpCall final : public HttpCall {
 public:
  WebHttpCall(WebHttpClient& client, int id) : client_(&client), id_(id) {}
  // Dropping an unfinished call cancels it. A finished or detached one has nothing to undo: Poll
  // has already erased its entry, or the client is gone.
  ~WebHttpCall() override {
    if (client_ && response_.outcome == HttpOutcome::InProgress) {
      web_http_cancel(id_);
      client_->Forget(id_);
    }
  }
  bool Done() const override { return response_.outcome != HttpOutcome::InProgress; }
  const HttpResponse& Response() const override { return response_; }

  void Finish(HttpResponse response) { response_ = std::move(response); }
  void Detach(std::string why) {
    // Without this the call would keep a pointer to a destroyed client. The error outcome turns
    // Done() true, so a caller waiting on it stops.
    client_ = nullptr;
    response_.outcome = HttpOutcome::ConnectionError;
    response_.error = std::move(why);
  }

 private:
  WebHttpClient* client_;
  int id_;
  HttpResponse response_;
};

WebHttpClient::~WebHttpClient() {
  for (auto& [id, call] : calls_) {
    web_http_cancel(id);
    call->Detach("the HTTP client was shut down");
  }
}

std::unique_ptr<HttpCall> WebHttpClient::Send(HttpRequest request) {
  const int id = nextId_++;
  nlohmann::json headers = nlohmann::json::array();
  // Pairs in an array, such as ["Accept", "text/plain"], where an object would merge repeated
  // names.
  for (const auto& [name, value] : request.headers)
    headers.push_back({name, value});
  const nlohmann::json wire = {{"method", request.method},
                               {"url", request.url},
                               {"headers", headers},
                               {"body", request.body},
                               {"timeout", request.timeoutSeconds}};
  auto call = std::make_unique<WebHttpCall>(*this, id);
  calls_[id] = call.get();
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; by default dump would
  // throw on them.
  web_http_send(id, wire.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return call;
}

void WebHttpClient::Poll() {
  while (char* raw = web_http_next()) {
    // The last argument turns parse exceptions off: bad text yields a discarded value, skipped
    // below.
    const nlohmann::json done = nlohmann::json::parse(TakeJsString(raw), nullptr, false);
    if (done.is_discarded() || !done.contains("id"))
      continue;
    const auto it = calls_.find(done.value("id", 0));
    if (it == calls_.end())
      continue;  // cancelled meanwhile: fires nothing
    HttpResponse r;
    switch (done.value("outcome", 0)) {
      case 1:
        r.outcome = HttpOutcome::Success;
        break;
      case 3:
        r.outcome = HttpOutcome::ProtocolError;
        break;
      case 4:
        r.outcome = HttpOutcome::DataProcessingError;
        break;
      default:
        r.outcome = HttpOutcome::ConnectionError;
    }
    r.status = done.value("status", 0L);
    r.body = done.value("body", "");
    r.error = done.value("error", "");
    WebHttpCall* call = it->second;
    // Erasing invalidates the iterator, so the call's pointer is taken out first.
    calls_.erase(it);
    call->Finish(std::move(r));
  }
}

}  // namespace pursuit
