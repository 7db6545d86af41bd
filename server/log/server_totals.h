// What the server did since its last line of totals: requests, their failures and the games'
// steps, counted by whichever thread saw them and read once a minute for the log.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace pursuit {

struct ServerTotals {
  std::atomic<std::int64_t> requests{0};
  std::atomic<std::int64_t> failures{0};  // answered 500
  std::atomic<std::int64_t> gamesCreated{0};
  std::atomic<std::int64_t> gamesStarted{0};
  std::atomic<std::int64_t> gamesEnded{0};

  // Writes the line of totals and starts counting again from zero.
  void LogAndReset(std::string_view period);
};

// The process's totals.
ServerTotals& Totals();

}  // namespace pursuit
