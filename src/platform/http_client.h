// Non-blocking HTTP requests, started by the game and polled by the frame loop.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pursuit {

enum class HttpOutcome {
  InProgress,
  Success,
  ConnectionError,     // no answer: refused, unreachable, time-out, TLS failure
  ProtocolError,       // an answer with an HTTP error status
  DataProcessingError  // an answer cut short or too large
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeoutSeconds = 0;  // 0: no time-out of the request's own
};

struct HttpResponse {
  HttpOutcome outcome = HttpOutcome::InProgress;
  long status = 0;
  std::string body;
  std::string error;
};

// One request in flight. Destroying it cancels the request; a cancelled request fires nothing.
class HttpCall {
 public:
  virtual ~HttpCall() = default;
  virtual bool Done() const = 0;
  // Complete once Done() is true.
  virtual const HttpResponse& Response() const = 0;
};

// Lifetime rules: Send() and Poll() are called on the main thread only; results change only
// inside Poll(), which the engine calls once per frame during input, so a request's outcome
// becomes visible inside a frame and never between two reads of the same step.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::unique_ptr<HttpCall> Send(HttpRequest request) = 0;
  virtual void Poll() = 0;
  // Requests sent and not yet finished.
  virtual std::size_t InFlight() const = 0;
  // Blocks until a request in flight may have news or `seconds` have passed, for a runner that
  // has nothing to do between frames but wait for the network. Results still change only in
  // Poll(). A client that cannot wait on its transfers just sleeps.
  virtual void WaitForActivity(double seconds);
};

}  // namespace pursuit
