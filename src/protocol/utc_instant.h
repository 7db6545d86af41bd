// A point in UTC time to the microsecond: what the records' date-times, the store's rows and the
// engine's UTC clock share.
#pragma once

#include <chrono>

namespace pursuit {

using UtcInstant = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

}  // namespace pursuit
