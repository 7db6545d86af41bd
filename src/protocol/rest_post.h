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
    RestExchange exchange(owner.engine(), function, options, inFlight);
    if (!exchange.Start(parameters, JsonPost(std::move(data))))
      co_return;
    co_await exchange.Answer();
    DeliverAnswer(exchange, restEvent);
  }

 private:
  static HttpRequest JsonPost(std::string data) {
    HttpRequest request;
    request.method = "POST";
    request.body = std::move(data);
    request.headers.emplace_back("Content-Type", "application/json");
    return request;
  }
};

}  // namespace pursuit
