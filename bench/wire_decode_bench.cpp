// Decoding game-state answers against a bare nlohmann::json::parse of the same bytes: the end-
// of-game answer (8 players with 3,600 path points each) and a regular poll (no paths).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/wire_codec.h"

namespace pursuit {
namespace {

// Builds the body with values that vary by player and point. ordered_json keeps the members in the
// order written here, where plain json would sort them by name. With no points each player still
// has a "trace", an empty array.
std::string GameStateBody(int players, int pointsPerPlayer) {
  nlohmann::ordered_json game;
  game["Players"] = nlohmann::ordered_json::array();
  for (int p = 0; p < players; ++p) {
    // Each element in the braces is a pair that starts with a string, so the library makes an
    // object and not an array. The id ends in the two digits of 10 + p, which keeps it at 36
    // characters for up to 90 players.
    nlohmann::ordered_json player = {
        {"id", "0f8fad5b-d9cb-469f-a165-7086772895" + std::to_string(10 + p)},
        {"playerName", "QW5uYQ=="},
        {"x", 1234.5 + p},
        {"y", -987.25},
        {"longitude", 11.963431 + p * 0.001},
        {"latitude", 55.005712},
        {"traceLength", 1530.75},
        {"created", "2026-12-18T20:35:23.1234567Z"},
        {"playertype", p == 0 ? 1 : 0},
        {"outOfBounds", 0},
        {"outOfBoundsSince", nullptr},
        {"direction", 123.4},
        {"speed", 1.5},
        {"colorIndex", p},
        {"isDead", 0},
        {"speedDirCalcTime", "2026-12-18T20:35:23.1234567Z"},
        {"speedDirX", 0.25},
        {"speedDirY", -0.5}};
    nlohmann::ordered_json trace = nlohmann::ordered_json::array();
    for (int i = 0; i < pointsPerPlayer; ++i) {
      trace.push_back({{"x", 1234.5 + i * 0.75},
                       {"y", -987.25 + i * 0.5},
                       {"longitude", 11.963431 + i * 1e-5},
                       {"latitude", 55.005712 + i * 1e-5},
                       {"time", "2026-12-18T20:35:23Z"}});
    }
    // Moved, because a copy would duplicate every point object.
    player["trace"] = std::move(trace);
    game["Players"].push_back(std::move(player));
  }
  game["centerX"] = 1200.5;
  game["centerY"] = -950.0;
  game["centerLatitude"] = 55.0057;
  game["centerLongitude"] = 11.96343;
  game["gameStarted"] = "12/18/2026 8:35:23 PM";
  game["gameWinnerTeam"] = "outlaw";
  game["gameWinnerPlayer"] = "";
  return game.dump();
}

// Built on the first call and kept. The body is an argument of Decode and Parse, so its 8 x 3600 =
// 28,800 points are put together before the timed loop starts.
const std::string& EndOfGame() {
  static const std::string body = GameStateBody(8, 3600);
  return body;
}

const std::string& Poll() {
  static const std::string body = GameStateBody(8, 0);
  return body;
}

// The result is destroyed inside the loop, so the time includes freeing it. Bytes processed are
// iterations times body size, which gives a rate to set beside that of Parse.
void Decode(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    auto decoded = DecodeAnswer<GameData>(body);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The baseline. Its loop must keep the same form as the one in Decode, or the two times could not
// be compared.
void Parse(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    auto json = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_DecodeEndOfGame(benchmark::State& state) {
  Decode(state, EndOfGame());
}
void BM_ParseEndOfGame(benchmark::State& state) {
  Parse(state, EndOfGame());
}
void BM_DecodePoll(benchmark::State& state) {
  Decode(state, Poll());
}
void BM_ParsePoll(benchmark::State& state) {
  Parse(state, Poll());
}

// Both benchmarks of a pair share a time unit, so their figures can be read against each other
// directly.
BENCHMARK(BM_DecodeEndOfGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEndOfGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePoll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParsePoll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pursuit

BENCHMARK_MAIN();
