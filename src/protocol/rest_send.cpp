#include "protocol/rest_send.h"

#include "platform/component.h"
#include "protocol/rest_exchange.h"

namespace pursuit {

FrameTask RestSEND::Send(Component& owner, std::vector<RestArgument> parameters) {
  // A named request: g++ 12 mishandles a temporary that lives across the suspension.
  HttpRequest request;
  RestExchange exchange(owner.engine(), function, options, inFlight);
  co_await exchange.Perform(std::move(parameters), std::move(request));
}

}  // namespace pursuit
