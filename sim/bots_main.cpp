// pursuit-bots: simulated players for a game on a pursuit-server, so that one person can watch
// or play a whole game alone.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string_view>

#include "sim/bot_team.h"
#include "version/build_version.h"

namespace pursuit {
namespace {

const char* Usage() {
  return "usage: pursuit-bots [--config FILE] [--base-url URL] [--ca FILE] [--bots N]\n"
         "                    [--join CODE | --create] [--near LAT,LON] [--speed M_PER_S]\n"
         "                    [--head-start S] [--reveal S] [--minutes M] [--radius M]\n"
         "                    [--start-players N] [--seed N]\n"
         "Without --join or --create the bots join the first game made near LAT,LON after\n"
         "they start. --create: the first bot creates a game there, prints its code and starts\n"
         "it once --start-players have joined (default: the bots and one more).\n";
}

// The whole text must be a number: "5x" leaves end at the x and is refused. Empty text needs its
// own test, as end then points at the terminator. The negated range test also refuses NaN, which
// strtod accepts and which fails every comparison.
std::optional<double> Number(const std::string& text, double low, double high) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= low && v <= high))
    return std::nullopt;
  return v;
}

// Gives the exit code: 0 for a game that ended with a winner, 1 for one that didn't, 2 for bad
// options. Exceptions go up to main.
int Run(int argc, char** argv) {
  std::string config = "config/client.json";
  std::string baseUrl;
  std::string ca;
  BotOptions o;
  // A random seed unless --seed replaces it below, which makes the bots' random choices
  // repeatable.
  o.seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << Usage();
      return 0;
    }
    if (a == "--create") {
      o.mode = BotOptions::Mode::Create;
      continue;
    }
    // From here on each option takes a value, so an option without one must be handled above this
    // test. An unknown option in last place is therefore reported as needing a value.
    if (i + 1 >= argc) {
      std::cerr << "pursuit-bots: " << a << " needs a value\n" << Usage();
      return 2;
    }
    const std::string v = argv[++i];
    // Ends the process on a bad value, so the callers use the result unchecked. Those that cast to
    // int drop the fraction: --bots 3.9 gives 3.
    auto number = [&](double low, double high) {
      const std::optional<double> n = Number(v, low, high);
      if (!n) {
        std::cerr << "pursuit-bots: " << a << ": '" << v << "' is out of range\n";
        std::exit(2);
      }
      return *n;
    };
    if (a == "--config") {
      config = v;
    } else if (a == "--base-url") {
      baseUrl = v;
    } else if (a == "--ca") {
      ca = v;
    } else if (a == "--bots") {
      o.bots = static_cast<int>(number(1, 7));
    } else if (a == "--join") {
      o.mode = BotOptions::Mode::Join;
      o.code = v;
    } else if (a == "--near") {
      // Without a comma, find gives npos: the first substr is then the whole text and the
      // longitude is none, so the option is refused. "52.0907,5.1214" splits at 7.
      const std::size_t comma = v.find(',');
      const std::optional<double> lat = Number(v.substr(0, comma), -85, 85);
      const std::optional<double> lon =
          comma == std::string::npos ? std::nullopt : Number(v.substr(comma + 1), -180, 180);
      if (!lat || !lon) {
        std::cerr << "pursuit-bots: --near takes LAT,LON in degrees, like 52.0907,5.1214\n";
        return 2;
      }
      o.nearLatitude = *lat;
      o.nearLongitude = *lon;
    } else if (a == "--speed") {
      o.speed = number(0.1, 20);
    } else if (a == "--head-start") {
      o.headStartSeconds = static_cast<int>(number(0, 3600));
    } else if (a == "--reveal") {
      o.revealSeconds = static_cast<int>(number(1, 3600));
    } else if (a == "--minutes") {
      o.gameMinutes = number(0.1, 600);
    } else if (a == "--radius") {
      o.radiusMetres = static_cast<int>(number(20, 100000));
    } else if (a == "--start-players") {
      o.startPlayers = static_cast<int>(number(2, 8));
    } else if (a == "--seed") {
      // The upper bound is the largest 32-bit unsigned value, so the cast can't overflow.
      o.seed = static_cast<unsigned>(number(0, 4294967295.0));
    } else {
      std::cerr << "pursuit-bots: unknown option " << a << "\n" << Usage();
      return 2;
    }
  }
  ClientConfig clientConfig = LoadClientConfig(config);
  if (!ca.empty())
    clientConfig.caFile = std::filesystem::absolute(ca).string();
  // BotTeam keeps a reference to api, so api must be declared before the team and outlive it.
  const BackendApi api(clientConfig, baseUrl);
  boost::asio::io_context io;
  BotTeam team(api, o);
  // Play makes no progress until io.run(), which returns once no work is left. The future is ready
  // by then, and get() rethrows an exception that ended Play.
  std::future<bool> result = boost::asio::co_spawn(io, team.Play(), boost::asio::use_future);
  io.run();
  return result.get() ? 0 : 1;
}

}  // namespace
}  // namespace pursuit

int main(int argc, char** argv) {
  if (pursuit::PrintVersionIfAsked(argc, argv, "pursuit-bots"))
    return 0;
  // A bad configuration file or address ends here with code 2, as bad options do, so 1 keeps its
  // meaning of a game without a winner.
  try {
    return pursuit::Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "pursuit-bots: " << e.what() << "\n";
    return 2;
  }
}
