/*
 * Starts a request and writes its log lines. Start builds the URL, takes an in-flight slot and
 * sends, in that order; the exchange then holds slot and call until Release.
 */
#include "protocol/rest_exchange.h"

#include "platform/engine.h"

namespace pursuit {

InFlightCount::Slot InFlightCount::Take() {
  if (*count_ >= kLimit)
    return {};
  return Slot(count_);
}

RestExchange::RestExchange(Engine& engine, const AzureFunction& function,
                           const RestOptions& options, InFlightCount& inFlight)
    : engine_(engine), function_(function), options_(options), inFlight_(inFlight) {}

DebugLog& RestExchange::log() const {
  return engine_.log();
}

bool RestExchange::Start(const std::vector<RestArgument>& arguments, HttpRequest request) {
  auto url = function_.Url(arguments);
  if (!url) {
    log().Error(function_.name + ": " + std::to_string(function_.parameters.size()) +
                " query keys but " + std::to_string(arguments.size()) +
                " arguments; pass one argument per configured key");
    return false;
  }
  // Kept as a member because the later log lines name the request by it, even after Release.
  url_ = std::move(*url);
  // Taken after the URL check, so a call with wrong arguments never uses up a slot. At the limit
  // of 4 the slot is empty.
  slot_ = inFlight_.Take();
  if (!slot_) {
    log().Warning(function_.name + ": " + std::to_string(inFlight_.count()) +
                  " requests are still waiting for an answer; this one is not sent");
    return false;
  }
  if (options_.debug)
    log().Info("GET: " + url_);
  request.url = url_;
  request.timeoutSeconds = options_.timeout;
  call_ = engine_.http().Send(std::move(request));
  return true;
}

// Reads the call's response, so it must run after a successful Start and before Release.
void RestExchange::LogFailure() const {
  log().Error(url_ + ": Error: " + call_->Response().error);
}

void RestExchange::LogDecodeFailure(const std::string& error) const {
  log().Error(url_ + ": could not decode the answer: " + error);
}

void RestExchange::LogLimitWarning(const std::string& warning) const {
  log().Warning(url_ + ": " + warning);
}

void RestExchange::LogAnswer(const std::string& text) const {
  log().Info("Response: " + text);
}

}  // namespace pursuit
