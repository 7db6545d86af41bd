// One request of the request layer from URL to finished answer, shared by RestGET, RestPOST and
// RestSEND: builds the URL, writes the "GET: " line, sends through the engine's HTTP client
// and waits frame by frame until the answer is complete. It lives in the request object's own
// task (no task of its own), so a request costs one coroutine frame.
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

  // One request counts while its slot lives. The count outlives the request object, so a
  // slot may end after its owner.
  class Slot {
   public:
    Slot() = default;
    explicit Slot(std::shared_ptr<std::size_t> count) : count_(std::move(count)) { ++*count_; }
    Slot(Slot&& o) noexcept = default;
    Slot& operator=(Slot&& o) noexcept {
      Reset();
      count_ = std::move(o.count_);
      return *this;
    }
    ~Slot() { Reset(); }
    explicit operator bool() const { return count_ != nullptr; }
    void Reset() {
      if (count_)
        --*count_;
      count_.reset();
    }

   private:
    std::shared_ptr<std::size_t> count_;
  };

  // An empty slot at the limit.
  Slot Take();
  std::size_t count() const { return *count_; }

 private:
  std::shared_ptr<std::size_t> count_ = std::make_shared<std::size_t>(0);
};

class RestExchange {
 public:
  // The function is read only until the request goes out (in the frame that starts it, as the
  // request object starts it); what the answer needs afterwards is copied, so the request does
  // not depend on the request object's later state. The request goes through the HTTP client
  // of `engine` (that of the component starting it).
  RestExchange(Engine& engine, const AzureFunction& function, const RestOptions& options,
               InFlightCount& inFlight);

  // Builds the URL and sends the request; false when nothing went out (the arguments do not
  // fill the keys, a caller's mistake logged as an error, or too many requests wait).
  bool Start(const std::vector<RestArgument>& arguments, HttpRequest request = {});

  // co_await exchange.Answer(): resumes in the first frame the started request is complete
  // (at once when it already is).
  struct AnswerAwaiter {
    const HttpCall* call;
    bool await_ready() const { return call->Done(); }
    void await_suspend(FrameTask::Handle h) const { h.promise().root->ready = {&Done, call}; }
    void await_resume() const noexcept {}
    static bool Done(const void* call) { return static_cast<const HttpCall*>(call)->Done(); }
  };
  AnswerAwaiter Answer() const { return {call_.get()}; }

  const HttpResponse& response() const { return call_->Response(); }
  const std::string& url() const { return url_; }

  // "<url>: Error: <description>"
  void LogFailure() const;
  void LogDecodeFailure(const std::string& error) const;
  // "<url>: <what a limit left out>"
  void LogLimitWarning(const std::string& warning) const;
  // "Response: <text>"; only called when debug is on, since the text of a large answer costs
  // more than decoding it.
  void LogAnswer(const std::string& text) const;
  const RestOptions& options() const { return options_; }
  // Ends the request (its connection stays pooled in the client).
  void Release() {
    call_.reset();
    slot_.Reset();
  }

 private:
  DebugLog& log() const;

  Engine& engine_;
  const AzureFunction& function_;
  RestOptions options_;
  InFlightCount& inFlight_;
  std::string url_;
  InFlightCount::Slot slot_;
  std::unique_ptr<HttpCall> call_;
};

// Decodes the answer of a finished exchange into T and hands it to the event, writing the
// "Response: " line when debug is on and one warning when a limit left elements out; an answer
// that does not decode is logged and fires nothing. Ends the request (and frees the body)
// before the handlers run.
template <class T>
void DeliverAnswer(RestExchange& exchange, const Event<const std::optional<T>&>& event) {
  Decoded<T> answer = DecodeAnswer<T>(exchange.response().body, exchange.options().limits);
  exchange.Release();
  if (!answer.ok) {
    exchange.LogDecodeFailure(answer.error);
    return;
  }
  if (!answer.warning.empty())
    exchange.LogLimitWarning(answer.warning);
  if (exchange.options().debug)
    exchange.LogAnswer(AnswerText(answer.value));
  event.Invoke(answer.value);
}

}  // namespace pursuit
