// The game scene's own cost, through the request objects the scene builder configured and the
// handlers it wired, beside the tokenizer floor on the same bytes in the same run:
//   frame       one frame of a full game on the map (8 players, 20 bombs, 30 pings and the
//               end-of-game paths of 8 x 3,600 points, built from a real answer);
//   frame+draw  the same frame and then the walk a drawer makes: every active sprite, text and
//               line, each line point projected to the screen (no rasterizing: the headless
//               device has no canvas);
//   endOfGame   the answer with the paths, through getPlayerData: decoding, UpdatePlayers,
//               CreateTrace (the path lines), for 8 and 32 players;
//   items/pings/players  a steady poll of N elements through getItems, getPings and
//               getPlayerData (markers already made by an earlier poll), N = 10 ... 10,000;
//               for items and players also "new": the same answer when no marker is there,
//               so that each of the N is made.
// Every answer row also reports the peak extra heap of one such answer over the body's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "allocation_meter.h"
#include "answer_bodies.h"
#include "canned_http_client.h"
#include "display/ping_manager.h"
#include "engine_harness.h"
#include "game/client_script.h"
#include "game/item_controller.h"
#include "game/player_controller.h"
#include "json_tokenizer.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "platform/camera.h"
#include "platform/line_renderer.h"
#include "platform/sprite_renderer.h"
#include "platform/world_text.h"
#include "protocol/client_config.h"
#include "protocol/wire_codec.h"
#include "scenes/game_scene.h"
#include "side_by_side.h"

namespace pursuit::bench {
namespace {

// Every element of the tables is built and handled.
constexpr AnswerLimits kWide{1'000'000, 1'000'000, 1'000'000, 100'000'000, 1'000'000};

class GameOnTheMap {
 public:
  GameOnTheMap() {
    Session::Of(h.engine()).ID = NumberedUuid(1);
    Session::Of(h.engine()).joinedGameId = "game-1";
    for (const RequestObjectSpec& spec : kRequestObjects) {
      std::vector<std::string> keys(spec.arguments, "k");
      RestOptions options;
      options.limits = kWide;
      config.functions[std::string(spec.name)] = {{Link{"http://127.0.0.1:9/api"}, "F", keys},
                                                  options};
    }
    scene = &h.LoadScene("GameScene", [&](Scene& s) {
      BuildGameScene(s, config);
      for (const auto& root : s.roots()) {
        if (auto* c = root->GetComponent<ClientScript>())
          client = c;
      }
    });
    h.Frame(3);  // the scene's own first requests are answered (with no record)
    StringMap parameters;
    parameters.Set("paramHeadStart", "60");
    parameters.Set("paramRevealTime", "30");
    parameters.Set("paramMaxGameTime", "3600");
    parameters.Set("paramGameRadius", "800");
    Session::Of(h.engine()).parameters = parameters;
    // No polling of its own: each benchmark sends the request it measures.
    client->interval = 0;
    pings = h.engine().Find("PingManager")->GetComponent<PingManager>();
    pings->interval = 0;
    started = FormatGameClock(h.clock().UtcNow() - std::chrono::minutes(10));
  }

  // Sends one request and runs frames until its task is over.
  void Answer(Component& owner, FrameTask task) {
    const std::size_t before = owner.RunningTaskCount();
    owner.StartTask(std::move(task));
    do
      h.Frame();
    while (owner.RunningTaskCount() > before);
  }
  void PollPlayers() { Answer(*client, client->getPlayerData.Send(*client, {"game-1", 0})); }
  void PollItems() { Answer(*client, client->getItems.Send(*client, {"game-1"})); }
  void PollPings() { Answer(*pings, pings->getPings.Send(*pings, {"game-1"})); }
  void AskForPaths() { Answer(*client, client->getPlayerData.Send(*client, {"game-1", 1})); }

  // One answer with the heap metered; the body is handed over beforehand.
  template <class F>
  std::size_t PeakExtraBytes(F&& send) {
    http.next = http.body;
    AllocationMeter::Begin();
    send();
    return AllocationMeter::PeakExtraBytes();
  }

  // The path lines go, so that every end-of-game answer finds the scene as the first did.
  void RemovePaths() { RemoveMarkers<LineRenderer>(); }
  // The markers of one kind go, so that the next answer makes them all anew.
  template <class T>
  void RemoveMarkers() {
    for (T* marker : h.engine().Find("MapWorld")->GetComponentsInChildren<T>())
      marker->gameObject().Destroy();
    h.Frame();
  }

  // What a drawer reads each frame; returns a sum so that nothing is optimized away.
  float DrawWalk() {
    Camera* camera = Camera::Main(h.engine());
    float sum = 0;
    auto walk = [&](auto& self, const GameObject& o) -> void {
      if (!o.activeInHierarchy())
        return;
      if (o.GetComponent<SpriteRenderer>() || o.GetComponent<WorldText>())
        sum += camera->WorldToScreenPoint(o.transform().position()).x;
      if (const LineRenderer* line = o.GetComponent<LineRenderer>()) {
        for (const Vec3& p : line->positions)
          sum += camera->WorldToScreenPoint(p).y;
      }
      for (const auto& child : o.children())
        self(self, *child);
    };
    for (const auto& root : scene->roots())
      walk(walk, *root);
    return sum;
  }

  CannedHttpClient http;
  // Frames that stop the clocks keep the pings (15 s) and the scene as they are.
  testing::EngineHarness h{0.0, &http};
  ClientConfig config;
  Scene* scene = nullptr;
  ClientScript* client = nullptr;
  PingManager* pings = nullptr;
  std::string started;
};

void Tokenizer(benchmark::State& s, const std::string& body) {
  for (auto _ : s)
    benchmark::DoNotOptimize(Tokenize(body));
  s.counters["kB"] = static_cast<double>(body.size()) / 1000.0;
}

void Peak(benchmark::State& s, std::size_t peak, const std::string& body) {
  s.counters["peak/body"] = static_cast<double>(peak) / static_cast<double>(body.size());
}

// A full game on the map; the paths come from the end-of-game answer.
std::unique_ptr<GameOnTheMap> FullGame() {
  auto game = std::make_unique<GameOnTheMap>();
  game->http.body = GameStateBody(8, 0, false, game->started);
  game->PollPlayers();
  game->http.body = ItemsBody(20);
  game->PollItems();
  game->http.body = PingsBody(30);
  game->PollPings();
  game->http.body = GameStateBody(8, 3600, false, game->started);
  game->AskForPaths();
  game->h.Frame();
  return game;
}

void RegisterFrames() {
  benchmark::RegisterBenchmark("fullGame/frame", [](benchmark::State& s) {
    auto game = FullGame();
    for (auto _ : s)
      game->h.Frame();
    s.counters["lines"] = static_cast<double>(
        game->h.engine().Find("MapWorld")->GetComponentsInChildren<LineRenderer>().size());
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fullGame/frame+draw", [](benchmark::State& s) {
    auto game = FullGame();
    for (auto _ : s) {
      game->h.Frame();
      benchmark::DoNotOptimize(game->DrawWalk());
    }
  })->Unit(benchmark::kMicrosecond);
}

void RegisterEndOfGame(int players) {
  const std::string name = "endOfGame." + std::to_string(players) + "x3600";
  auto body = std::make_shared<std::string>();
  auto bodyFor = [body, players](const std::string& started) -> const std::string& {
    if (body->empty())
      *body = GameStateBody(players, 3600, true, started);
    return *body;
  };
  benchmark::RegisterBenchmark((name + "/tokenizer").c_str(), [bodyFor](benchmark::State& s) {
    GameOnTheMap game;
    Tokenizer(s, bodyFor(game.started));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "/path").c_str(), [bodyFor](benchmark::State& s) {
    GameOnTheMap game;
    game.http.body = bodyFor(game.started);
    // The first answer ends the game (and asks for the paths once more); the next ones are
    // what is measured, each on a scene without paths.
    game.AskForPaths();
    game.RemovePaths();
    const std::size_t peak = game.PeakExtraBytes([&] { game.AskForPaths(); });
    game.RemovePaths();
    for (auto _ : s) {
      game.AskForPaths();
      s.PauseTiming();
      game.RemovePaths();
      s.ResumeTiming();
    }
    Peak(s, peak, game.http.body);
  })->Unit(benchmark::kMillisecond);
}

enum class Poll { Items, Pings, Players };

void RegisterPoll(Poll kind, int n) {
  const char* what = kind == Poll::Items ? "items" : kind == Poll::Pings ? "pings" : "players";
  const std::string name = std::string(what) + "." + std::to_string(n);
  auto bodyFor = [kind, n](const std::string& started) {
    return kind == Poll::Items   ? ItemsBody(n)
           : kind == Poll::Pings ? PingsBody(n)
                                 : GameStateBody(n, 0, false, started);
  };
  benchmark::RegisterBenchmark((name + "/tokenizer").c_str(), [bodyFor](benchmark::State& s) {
    GameOnTheMap game;  // the same game start in the text as on the path
    Tokenizer(s, bodyFor(game.started));
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/path").c_str(), [kind, bodyFor](benchmark::State& s) {
    GameOnTheMap game;
    game.http.body = bodyFor(game.started);
    auto poll = [&] {
      if (kind == Poll::Items)
        game.PollItems();
      else if (kind == Poll::Pings)
        game.PollPings();
      else
        game.PollPlayers();
    };
    if (kind == Poll::Items) {
      // Items are shown once the game state has been read.
      game.http.body = GameStateBody(8, 0, false, game.started);
      game.PollPlayers();
      game.http.body = bodyFor(game.started);
    }
    poll();  // makes the markers; the steady poll is measured
    const std::size_t peak = game.PeakExtraBytes(poll);
    for (auto _ : s)
      poll();
    Peak(s, peak, game.http.body);
    s.counters["shown"] =
        static_cast<double>(kind == Poll::Items   ? game.client->items.size()
                            : kind == Poll::Pings ? game.pings->spawnedPings.size()
                                                  : game.client->players.size());
  })->Unit(benchmark::kMicrosecond);
  if (kind == Poll::Pings)
    return;  // a ping is shown once and goes by itself
  // The same answer finding no markers: each of the N is made (and removed again, untimed).
  benchmark::RegisterBenchmark((name + "/new").c_str(), [kind, bodyFor](benchmark::State& s) {
    GameOnTheMap game;
    game.http.body = GameStateBody(8, 0, false, game.started);
    game.PollPlayers();
    game.http.body = bodyFor(game.started);
    auto remove = [&] {
      if (kind == Poll::Items)
        game.RemoveMarkers<ItemController>();
      else
        game.RemoveMarkers<PlayerController>();
    };
    remove();
    std::size_t made = 0;
    for (auto _ : s) {
      if (kind == Poll::Items)
        game.PollItems();
      else
        game.PollPlayers();
      s.PauseTiming();
      made = kind == Poll::Items ? game.client->items.size() : game.client->players.size();
      remove();
      s.ResumeTiming();
    }
    s.counters["made"] = static_cast<double>(made);
  })->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
  RegisterFrames();
  RegisterEndOfGame(8);
  RegisterEndOfGame(32);
  for (int n : {10, 100, 1000, 10000}) {
    RegisterPoll(Poll::Items, n);
    RegisterPoll(Poll::Pings, n);
    RegisterPoll(Poll::Players, n);
  }
}

}  // namespace
}  // namespace pursuit::bench

int main(int argc, char** argv) {
  pursuit::bench::RegisterAll();
  return pursuit::bench::RunSideBySide(argc, argv);
}
