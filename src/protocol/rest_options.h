// Options of one request object: its time-out and whether it logs its requests and answers.
#pragma once

#include <cstdint>

namespace pursuit {

struct RestOptions {
  std::int32_t timeout = 4;  // seconds
  bool debug = false;
};

}  // namespace pursuit
