// A typed POST request object: sends a JSON body and hands whatever answer arrived, decoded into
// T, to restEvent, whatever the outcome of the request.
#pragma once

#include <optional>
#include <string>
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

template <class T>
class RestPOST {
 public:
  AzureFunction function;
  RestOptions options;
  Event<const std::optional<T>&> restEvent;
  InFlightCount inFlight;

  // data: the JSON body (EncodeBody). A failed request usually has an empty body, so the
  // handlers get no record.
  // Sent through the engine of `owner`, the component that starts the task.
  FrameTask Send(Component& owner, std::string data, std::vector<RestArgument> parameters) {
    HttpRequest request;
    request.method = "POST";
    request.body = std::move(data);
    request.headers.emplace_back("Content-Type", "application/json");
    RestExchange exchange(owner.engine(), function, options, inFlight);
    co_await exchange.Perform(std::move(parameters), std::move(request));
    if (exchange.sent())
      DeliverAnswer(exchange, restEvent);
  }
};

}  // namespace pursuit
