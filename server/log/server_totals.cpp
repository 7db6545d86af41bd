/*
 * Keeps the process's one set of counters and turns it into a log line per period, each line
 * covering only what was counted since the line before.
 */
#include "log/server_totals.h"

#include "log/server_log.h"

namespace pursuit {

void ServerTotals::LogAndReset(std::string_view period) {
  // Each exchange reads and zeroes its counter in one atomic step, so an increment arriving
  // meanwhile is counted in the next line, not lost.
  const std::int64_t r = requests.exchange(0);
  const std::int64_t f = failures.exchange(0);
  const std::int64_t created = gamesCreated.exchange(0);
  const std::int64_t started = gamesStarted.exchange(0);
  const std::int64_t ended = gamesEnded.exchange(0);
  Log().Info("totals",
             std::string("in the last ") + std::string(period) + ": " + std::to_string(r) +
                 " requests, " + std::to_string(f) + " failed; games " + std::to_string(created) +
                 " created, " + std::to_string(started) + " started, " + std::to_string(ended) +
                 " ended",
             {{"period", period},
              {"requests", r},
              {"failed", f},
              {"gamesCreated", created},
              {"gamesStarted", started},
              {"gamesEnded", ended}});
}

ServerTotals& Totals() {
  static ServerTotals totals;
  return totals;
}

}  // namespace pursuit
