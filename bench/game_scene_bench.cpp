// The game scene's cost: one frame with a full game on the map (8 players, 20 bombs, 30 pings
// and the end-of-game paths of 8 x 3,600 points), and the handling of one game-state answer.
#include <benchmark/benchmark.h>

#include <string>

#include "display/ping_controller.h"
#include "display/ping_manager.h"
#include "engine_harness.h"
#include "game/client_script.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "protocol/client_config.h"
#include "protocol/wire_codec.h"
#include "scenes/game_scene.h"

namespace pursuit {
namespace {

constexpr int kPlayers = 8;
constexpr int kBombs = 20;
constexpr int kPings = 30;
constexpr int kPathPoints = 3600;

std::string Uuid12(int n) {
  std::string digits = std::to_string(n);
  return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// A game in its hunt, every player on the move; with paths when `withTrace`.
std::string GameJson(const std::string& started, bool withTrace) {
  std::string players;
  for (int p = 0; p < kPlayers; ++p) {
    std::string trace = "[";
    for (int i = 0; withTrace && i < kPathPoints; ++i)
      trace += std::string(i ? "," : "") + R"({"latitude":)" + std::to_string(55 + i * 1e-5) +
               R"(,"longitude":)" + std::to_string(12 + p * 1e-4) + "}";
    trace += "]";
    players += std::string(p ? "," : "") + R"({"id":"player-)" + std::to_string(p) +
               R"(","playerName":")" + MenuScript::Base64Encode("Player " + std::to_string(p)) +
               R"(","latitude":)" + std::to_string(55.0 + p * 1e-4) +
               R"(,"longitude":12.0,"playertype":)" + (p == 0 ? "1" : "0") + R"(,"colorIndex":)" +
               std::to_string(p) + R"(,"speed":1.2,"direction":80,"traceLength":2500,"trace":)" +
               trace + "}";
  }
  return R"({"Players":[)" + players +
         R"(],"centerLatitude":55.0,"centerLongitude":12.0,"gameStarted":")" + started +
         R"(","gameWinnerTeam":""})";
}

class GameOnTheMap {
 public:
  GameOnTheMap() {
    Session::Of(h.engine()).ID = "player-1";
    Session::Of(h.engine()).joinedGameId = "game-1";
    StringMap parameters;
    parameters.Set("paramHeadStart", "60");
    parameters.Set("paramRevealTime", "30");
    parameters.Set("paramMaxGameTime", "3600");
    parameters.Set("paramGameRadius", "800");
    Session::Of(h.engine()).parameters = parameters;
    for (const RequestObjectSpec& spec : kRequestObjects) {
      std::vector<std::string> keys(spec.arguments, "k");
      config.functions[std::string(spec.name)] = {{Link{"http://127.0.0.1:9/api"}, "F", keys}, {}};
    }
    h.LoadScene("GameScene", [&](Scene& s) {
      BuildGameScene(s, config);
      for (const auto& root : s.roots()) {
        if (auto* c = root->GetComponent<ClientScript>())
          client = c;
      }
    });
    h.Frame();
    // No polling in the measured frames: the backend's answers are measured on their own.
    client->interval = 0;
    pings = h.engine().Find("PingManager")->GetComponent<PingManager>();
    pings->interval = 0;
    started = FormatGameClock(h.clock().UtcNow() - std::chrono::minutes(10));
    client->UpdatePlayers(DecodeAnswer<GameData>(GameJson(started, false)).value);
    std::vector<ItemResponse> items(kBombs);
    for (int i = 0; i < kBombs; ++i) {
      items[static_cast<std::size_t>(i)].itemId = *Uuid::Parse(Uuid12(i));
      items[static_cast<std::size_t>(i)].activated = 1;
      items[static_cast<std::size_t>(i)].activateTime = h.clock().UtcNow();
      items[static_cast<std::size_t>(i)].latitude = 55.0f + 1e-4f * static_cast<float>(i);
      items[static_cast<std::size_t>(i)].longitude = 12.0f;
    }
    client->UpdateItems(items);
    std::vector<Ping> list(kPings);
    for (int i = 0; i < kPings; ++i) {
      list[static_cast<std::size_t>(i)].pingId = *Uuid::Parse(Uuid12(100 + i));
      list[static_cast<std::size_t>(i)].x = static_cast<float>(i);
    }
    pings->SpawnPings(list);
    client->CreateTrace(DecodeAnswer<GameData>(GameJson(started, true)).value);
    h.Frame();
  }

  // Frames that stop the clocks keep the pings (15 s) and the scene as they are.
  testing::EngineHarness h{0.0};
  ClientConfig config;
  ClientScript* client = nullptr;
  PingManager* pings = nullptr;
  std::string started;
};

void BM_GameSceneFrame(benchmark::State& state) {
  GameOnTheMap game;
  for (auto _ : state)
    game.h.Frame();
  state.counters["markers"] = static_cast<double>(game.client->players.size());
  state.counters["bombs"] = static_cast<double>(game.client->items.size());
  state.counters["pings"] = static_cast<double>(
      game.pings->gameObject().GetComponentsInChildren<PingController>().size());
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_GameStateAnswer(benchmark::State& state) {
  GameOnTheMap game;
  const std::string body = GameJson(game.started, false);
  for (auto _ : state) {
    const Decoded<GameData> answer = DecodeAnswer<GameData>(body);
    game.client->UpdatePlayers(answer.value);
    game.client->CreateTrace(answer.value);
  }
}
BENCHMARK(BM_GameStateAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pursuit

BENCHMARK_MAIN();
