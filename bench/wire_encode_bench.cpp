// The backend's answer encoding on its hot path: the answers every client polls for, built from
// records decoded out of realistic bodies, so each member holds a value of realistic length.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "allocation_meter.h"
#include "answer_bodies.h"
#include "protocol/wire_codec.h"
#include "protocol/wire_encoder.h"

namespace pursuit::bench {
namespace {

template <class T>
T Record(const std::string& body) {
  auto decoded = DecodeAnswer<T>(body);
  if (!decoded.ok)
    throw std::runtime_error("bench body does not decode: " + decoded.error);
  return std::move(*decoded.value);
}

template <class T>
void Encode(benchmark::State& state, const T& record) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string body = EncodeAnswer(record);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  AllocationMeter::Begin();
  { benchmark::DoNotOptimize(EncodeAnswer(record)); }
  state.counters["body.kB"] = static_cast<double>(bytes) / 1000;
  state.counters["peak/body"] =
      static_cast<double>(AllocationMeter::PeakExtraBytes()) / static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void GameState8(benchmark::State& state) {
  Encode(state, Record<GameData>(GameStateBody(8, 0)));
}
void Items20(benchmark::State& state) {
  Encode(state, Record<std::vector<ItemResponse>>(ItemsBody(20)));
}
void Pings10(benchmark::State& state) {
  Encode(state, Record<std::vector<Ping>>(PingsBody(10)));
}
void Nearby20(benchmark::State& state) {
  Encode(state, Record<NearbyGamesResponse>(NearbyGamesBody(20)));
}

BENCHMARK(GameState8);
BENCHMARK(Items20);
BENCHMARK(Pings10);
BENCHMARK(Nearby20);

}  // namespace
}  // namespace pursuit::bench

BENCHMARK_MAIN();
