/*
 * Turns the command line into a LoadOptions, or into an error text when an argument can't be used.
 * Help and the two flags are handled first; each other option takes the next argument as its
 * value, and numbers are checked against a range before they are stored. Parsing stops at the
 * first fault. The run relies on these ranges: thread count, game size and connections are at
 * least 1, so its divisions by them never meet zero.
 */
#include "bench/load/load_options.h"

#include <cstdlib>
#include <string_view>

namespace pursuit {

namespace {

// Accepts only text that is a number from end to end, so "12x" fails at the x. Empty text needs
// its own test, as strtod then stops at the terminator too. The negated range test also refuses
// NaN, which compares false with everything.
std::optional<double> Number(const std::string& text, double low, double high) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= low && v <= high))
    return std::nullopt;
  return v;
}

}  // namespace

const char* LoadUsage() {
  return "usage: pursuit-load [--config FILE] [--base-url URL]... [--ca FILE]\n"
         "                    [--clients N] [--connections 1-4] [--game-size N] [--threads N]\n"
         "                    [--warmup SECONDS] [--duration SECONDS] [--saturate] [--no-setup]\n"
         "                    [--setup-parallel N] [--server-pid PID]... [--save-bodies DIR]\n"
         "                    [--save-players FILE]\n"
         "                    [--label TEXT] [--results FILE]\n";
}

ParsedLoadOptions ParseLoadOptions(int argc, char** argv) {
  LoadOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h")
      return {std::nullopt, ""};
    if (a == "--saturate") {
      o.saturate = true;
      continue;
    }
    if (a == "--no-setup") {
      o.noSetup = true;
      continue;
    }
    // Tested before the name is looked up, so an unknown option in last place is reported as
    // needing a value.
    if (i + 1 >= argc)
      return {std::nullopt, std::string(a) + " needs a value"};
    const std::string v = argv[++i];
    auto whole = [&](int low, int high, int& out) -> bool {
      const std::optional<double> n = Number(v, low, high);
      // The range check in Number comes first and keeps the cast to int defined. 2.5 is refused,
      // while 1e3 passes as 1000.
      if (!n || *n != static_cast<int>(*n))
        return false;
      out = static_cast<int>(*n);
      return true;
    };
    auto seconds = [&](double low, double& out) -> bool {
      const std::optional<double> n = Number(v, low, 86400);
      if (n)
        out = *n;
      return n.has_value();
    };
    bool ok = true;
    if (a == "--config") {
      o.config = v;
    } else if (a == "--base-url") {
      o.baseUrls.push_back(v);
    } else if (a == "--ca") {
      o.caFile = v;
    } else if (a == "--clients") {
      ok = whole(1, 1'000'000, o.clients);
    } else if (a == "--connections") {
      ok = whole(1, 4, o.connectionsPerClient);
    } else if (a == "--game-size") {
      ok = whole(2, 8, o.gameSize);
    } else if (a == "--threads") {
      ok = whole(1, 256, o.threads);
    } else if (a == "--setup-parallel") {
      ok = whole(1, 10'000, o.setupParallel);
    } else if (a == "--warmup") {
      ok = seconds(0, o.warmupSeconds);
    } else if (a == "--duration") {
      // At least one second, because the run divides by it to get its rates.
      ok = seconds(1, o.durationSeconds);
    } else if (a == "--server-pid") {
      int pid = 0;
      ok = whole(1, 1 << 30, pid);
      o.serverPids.push_back(static_cast<pid_t>(pid));
    } else if (a == "--save-bodies") {
      o.saveBodies = v;
    } else if (a == "--save-players") {
      o.savePlayers = v;
    } else if (a == "--label") {
      o.label = v;
    } else if (a == "--results") {
      o.results = v;
    } else {
      return {std::nullopt, "unknown option " + std::string(a)};
    }
    if (!ok)
      return {std::nullopt, std::string(a) + ": '" + v + "' is out of range"};
  }
  return {o, ""};
}

}  // namespace pursuit
