// A typed GET request object: the answer decoded into T goes to restEvent, a failed request to
// restEventError.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/frame_task.h"
#include "protocol/azure_function.h"
#include "protocol/rest_exchange.h"
#include "protocol/rest_options.h"
#include "protocol/wire_codec.h"

namespace pursuit {

// Handlers receive no record (an empty optional) for an empty body or a JSON null.
template <class T>
class RestGET {
 public:
  AzureFunction function;
  RestOptions options;
  Event<const std::optional<T>&> restEvent;
  Event<> restEventError;
  InFlightCount inFlight;

  // One request per call, through the engine of `owner`, the component that starts the task;
  // nothing happens until it is started there, and nothing fires once the owner (and with it
  // the task) is gone.
  FrameTask Send(Component& owner, std::vector<RestArgument> parameters) {
    RestExchange exchange(owner.engine(), function, options, inFlight);
    if (!exchange.Start(parameters))
      co_return;
    co_await exchange.Answer();
    Deliver(exchange);
  }

 private:
  // Kept out of the coroutine: plain code with early returns.
  void Deliver(RestExchange& exchange) {
    const HttpResponse& response = exchange.response();
    if (response.outcome != HttpOutcome::Success) {
      exchange.LogFailure();
      exchange.Release();
      restEventError.Invoke();
      return;
    }
    DeliverAnswer(exchange, restEvent);
  }
};

}  // namespace pursuit
