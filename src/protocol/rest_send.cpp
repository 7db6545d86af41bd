#include "protocol/rest_send.h"

#include "protocol/rest_exchange.h"

namespace pursuit {

FrameTask RestSEND::Send(std::vector<RestArgument> parameters) {
  RestExchange exchange(function, options);
  co_await exchange.Perform(std::move(parameters), HttpRequest{});
}

}  // namespace pursuit
