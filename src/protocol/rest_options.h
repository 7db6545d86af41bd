// Options of one request object: its time-out, whether it logs its requests and answers, and
// what one answer may bring.
#pragma once

#include <cstdint>

#include "protocol/answer_limits.h"

namespace pursuit {

struct RestOptions {
  std::int32_t timeout = 4;  // seconds
  bool debug = false;
  AnswerLimits limits;  // the configuration's, the same for every request object
};

}  // namespace pursuit
