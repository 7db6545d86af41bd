// Every answer type through the real answer path, beside the floor of tokenizing the same
// bytes in the same run:
//   tokenizer  nlohmann's SAX parser with an empty handler;
//   decode     DecodeAnswer alone;
//   path       a request object's Send run as a frame task on the engine, answered at once by a
//              canned HTTP client: URL, request, the wait, decoding, limits, the result event
//              and a handler that takes the record.
// The path also reports its peak extra heap (beyond the body it was handed) over the body's
// size. Limits are raised so that every element is built (the sizes table shows the cost per
// element staying flat), except for the last rows, which show the default limits at work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "allocation_meter.h"
#include "answer_bodies.h"
#include "canned_http_client.h"
#include "engine_harness.h"
#include "json_tokenizer.h"
#include "protocol/rest_get.h"
#include "side_by_side.h"

namespace pursuit::bench {
namespace {

constexpr AnswerLimits kWide{1'000'000, 1'000'000, 1'000'000, 100'000'000, 1'000'000};

class BenchHost : public Component {};

template <class T>
std::size_t Size(const std::optional<T>& answer) {
  if constexpr (requires { answer->size(); })
    return answer ? answer->size() : 0;
  else
    return answer ? 1 : 0;
}

// One request object on a running engine.
template <class T>
class RequestPath {
 public:
  RequestPath(const std::string& body, const AnswerLimits& limits) {
    http.body = body;
    h.LoadScene("Bench", [&](Scene& s) { host = &s.CreateRoot("Host").AddComponent<BenchHost>(); });
    get.function = {Link{"http://127.0.0.1:9/api"}, "Answer", {"gameId"}};
    get.options.limits = limits;
    get.restEvent.Add([this](const std::optional<T>& answer) { taken += Size(answer); });
  }

  // The canned answer is there at once, so the task may end inside StartTask; the frame that
  // follows is part of the path all the same (it also retires the finished task).
  void Run() {
    host->StartTask(get.Send(*host, {"game-1"}));
    do
      h.Frame();
    while (host->RunningTaskCount() > 0);
  }

  // Handles one answer with the heap metered; the body is handed over beforehand.
  std::size_t PeakExtraBytes() {
    http.next = http.body;
    AllocationMeter::Begin();
    Run();
    return AllocationMeter::PeakExtraBytes();
  }

  CannedHttpClient http;
  testing::EngineHarness h{1.0 / 60, &http};
  BenchHost* host = nullptr;
  RestGET<T> get;
  std::size_t taken = 0;
};

template <class T>
void Register(const std::string& name, std::string text, const AnswerLimits& limits = kWide) {
  const auto body = std::make_shared<const std::string>(std::move(text));
  const double kB = static_cast<double>(body->size()) / 1000.0;
  benchmark::RegisterBenchmark((name + "/tokenizer").c_str(), [body, kB](benchmark::State& s) {
    for (auto _ : s)
      benchmark::DoNotOptimize(Tokenize(*body));
    s.counters["kB"] = kB;
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/decode").c_str(), [body, limits](benchmark::State& s) {
    for (auto _ : s) {
      auto decoded = DecodeAnswer<T>(*body, limits);
      benchmark::DoNotOptimize(decoded);
    }
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/path").c_str(), [body, limits](benchmark::State& s) {
    RequestPath<T> path(*body, limits);
    const double peak = static_cast<double>(path.PeakExtraBytes());
    for (auto _ : s)
      path.Run();
    s.counters["peak_kB"] = peak / 1000.0;
    s.counters["peak/body"] = peak / static_cast<double>(std::max<std::size_t>(body->size(), 1));
  })->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
  // The fixed cost of one request: an empty body, no record.
  Register<GameData>("emptyBody", "");
  Register<GameData>("GameData.poll8", GameStateBody(8, 0));
  Register<GameData>("GameData.endOfGame8x3600", GameStateBody(8, 3600, true));
  Register<GameData>("GameData.endOfGame32x3600", GameStateBody(32, 3600, true));
  Register<StringMap>("parameters", ParametersBody(0));
  Register<StringMap>("parameters.80000keys", ParametersBody(80'000));
  Register<StringClass>("StringClass", StringClassBody());
  Register<TryCatchResponse>("TryCatchResponse", TryCatchBody());
  Register<GameJoinResponse>("GameJoinResponse", GameJoinBody());
  Register<PlayersInGameResponse>("PlayersInGameResponse8", PlayersInGameBody(8));
  Register<GameCreatedResponse>("GameCreatedResponse", GameCreatedBody());
  Register<NearbyGamesResponse>("NearbyGamesResponse20", NearbyGamesBody(20));
  Register<StatsResponse>("StatsResponse", StatsBody());
  Register<std::string>("gameStatus", GameStatusBody());
  Register<VersionResponse>("VersionResponse", VersionBody());
  for (int n : {10, 100, 1000, 10000}) {
    Register<std::vector<ItemResponse>>("items." + std::to_string(n), ItemsBody(n));
    Register<std::vector<Ping>>("pings." + std::to_string(n), PingsBody(n));
    Register<GameData>("players." + std::to_string(n), GameStateBody(n, 0));
  }
  // Bodies that once cost far more than their size, with the default limits.
  Register<GameData>("emptyPlayers.10MB", EmptyPlayersBody(10'500'000), {});
  Register<GameData>("emptyPathPoints.10MB", EmptyPathPointsBody(10'500'000), {});
  Register<StringMap>("parameters.80000keys.limited", ParametersBody(80'000), {});
  Register<GameData>("nestedArrays.16MB", NestedArraysBody(16'000'000), {});
}

}  // namespace
}  // namespace pursuit::bench

int main(int argc, char** argv) {
  pursuit::bench::RegisterAll();
  return pursuit::bench::RunSideBySide(argc, argv);
}
