// A fire-and-forget GET request object: the answer and the outcome are ignored.
#pragma once

#include <vector>

#include "platform/frame_task.h"
#include "protocol/azure_function.h"
#include "protocol/rest_exchange.h"
#include "protocol/rest_options.h"

namespace pursuit {

class Component;

class RestSEND {
 public:
  AzureFunction function;
  RestOptions options;
  InFlightCount inFlight;

  // Sent through the engine of `owner`, the component that starts the task.
  FrameTask Send(Component& owner, std::vector<RestArgument> parameters);
};

}  // namespace pursuit
