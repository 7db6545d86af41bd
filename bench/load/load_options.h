// The command line of pursuit-load.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace pursuit {

struct LoadOptions {
  std::string config = "config/client.json";
  std::vector<std::string> baseUrls;  // clients spread over them; empty: the configured one
  std::string caFile;                 // replaces the configured one when given
  int clients = 1000;
  int gameSize = 8;
  // 4: one for each request the phone starts in the same frame, as its HTTP client holds them;
  // 2 or 1: the four share them, one after another.
  int connectionsPerClient = 4;
  int threads = 4;
  double warmupSeconds = 10;
  double durationSeconds = 30;
  // Every connection asks again as soon as it has its answer, instead of once per period.
  bool saturate = false;
  // No games are made: ids are invented (a server that answers fixed bodies needs none).
  bool noSetup = false;
  int setupParallel = 16;  // games being set up at once on each thread
  std::vector<pid_t> serverPids;
  std::string saveBodies;  // folder for one answer body of each polled function
  // File for the players of the games made, one line each: game id, player id, and the
  // latitude and longitude of the game's centre (for a second generator: bench/wrk/).
  std::string savePlayers;
  std::string label;
  std::string results;  // file to which one tab-separated row is appended
};

struct ParsedLoadOptions {
  std::optional<LoadOptions> options;
  std::string error;  // empty with --help
};

ParsedLoadOptions ParseLoadOptions(int argc, char** argv);
const char* LoadUsage();

}  // namespace pursuit
