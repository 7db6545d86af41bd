/*
 * Starts one exchange and, when that succeeds, keeps it alive in the coroutine until its answer
 * has arrived.
 */
#include "protocol/rest_send.h"

#include "platform/component.h"
#include "protocol/rest_exchange.h"

namespace pursuit {

FrameTask RestSEND::Send(Component& owner, std::vector<RestArgument> parameters) {
  RestExchange exchange(owner.engine(), function, options, inFlight);
  if (exchange.Start(parameters))
    co_await exchange.Answer();
}

}  // namespace pursuit
