// One request of the request layer from URL to finished answer, shared by RestGET, RestPOST and
// RestSEND: builds the URL, writes the "GET: " line, sends through the engine's HTTP client
// and waits frame by frame until the answer is complete.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/frame_task.h"
#include "platform/http_client.h"
#include "protocol/azure_function.h"
#include "protocol/rest_options.h"
#include "protocol/wire_codec.h"

namespace pursuit {

class DebugLog;
class Engine;

// The requests of one request object that wait for an answer. A backend that stops answering
// would otherwise gain a connection every poll period until the time-out; past the limit a
// request is not sent, and a polling caller simply asks again on its next cycle.
class InFlightCount {
 public:
  static constexpr std::size_t kLimit = 4;

  InFlightCount() = default;
  // A copied request object counts its own requests.
  InFlightCount(const InFlightCount&) {}
  InFlightCount& operator=(const InFlightCount&) { return *this; }

  // One request counts while its slot lives; none is given at the limit. The count outlives
  // the request object, so a slot may end after its owner.
  std::shared_ptr<void> Take();
  std::size_t count() const { return *count_; }

 private:
  std::shared_ptr<std::size_t> count_ = std::make_shared<std::size_t>(0);
};

class RestExchange {
 public:
  // Copies what it needs, so the request does not depend on the request object's later state.
  // The request goes through the HTTP client of `engine` (that of the component starting it).
  RestExchange(Engine& engine, const AzureFunction& function, const RestOptions& options,
               InFlightCount& inFlight);

  // A child task; afterwards sent() tells whether a request went out (it does not when the
  // arguments do not fill the keys: a caller's mistake, logged as an error).
  FrameTask Perform(std::vector<RestArgument> arguments, HttpRequest request);

  bool sent() const { return call_ != nullptr; }
  const HttpResponse& response() const { return call_->Response(); }
  const std::string& url() const { return url_; }

  // "<url>: Error: <description>"
  void LogFailure() const;
  void LogDecodeFailure(const std::string& error) const;
  // "Response: <text>", when debug is on.
  void LogAnswer(const std::string& text) const;
  // Ends the request (its connection stays pooled in the client).
  void Release() {
    call_.reset();
    slot_.reset();
  }

 private:
  DebugLog& log() const;

  Engine& engine_;
  AzureFunction function_;
  RestOptions options_;
  InFlightCount& inFlight_;
  std::string url_;
  std::shared_ptr<void> slot_;
  std::unique_ptr<HttpCall> call_;
};

// Decodes the answer of a finished exchange into T and hands it to the event, writing the
// "Response: " line; an answer that does not decode is logged and fires nothing. Ends the
// request either way.
template <class T>
void DeliverAnswer(RestExchange& exchange, const Event<const std::optional<T>&>& event) {
  Decoded<T> answer = DecodeAnswer<T>(exchange.response().body);
  exchange.Release();
  if (!answer.ok) {
    exchange.LogDecodeFailure(answer.error);
    return;
  }
  exchange.LogAnswer(AnswerText(answer.value));
  event.Invoke(answer.value);
}

}  // namespace pursuit
