// What compressing the game's large answers costs the server: the time of CompressedFor on
// answers as the backend writes them, with the bytes before and after, beside zlib at its
// default and best levels on the same bytes for what the chosen level leaves on the table.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "answer_bodies.h"
#include "http/answer_compression.h"

namespace pursuit::bench {
namespace {

void Counters(benchmark::State& state, const std::string& body, std::size_t sent) {
  state.counters["in.kB"] = static_cast<double>(body.size()) / 1000;
  state.counters["out.kB"] = static_cast<double>(sent) / 1000;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void Sent(benchmark::State& state, const std::string& body) {
  std::size_t sent = 0;
  for (auto _ : state) {
    HttpAnswer a = CompressedFor("gzip, deflate, br", HttpAnswer::Json(body));
    sent = a.body.size();
    benchmark::DoNotOptimize(a);
  }
  Counters(state, body, sent);
}

void ZlibAt(benchmark::State& state, const std::string& body) {
  const int level = static_cast<int>(state.range(0));
  std::string out(compressBound(static_cast<uLong>(body.size())), '\0');
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()), level);
    benchmark::DoNotOptimize(out);
  }
  Counters(state, body, size);
}

const std::string& GameOver8x120() {
  static const std::string body = GameStateBody(8, 120, true);
  return body;
}
const std::string& GameOver8x1000() {
  static const std::string body = GameStateBody(8, 1000, true);
  return body;
}
const std::string& Poll8() {
  static const std::string body = GameStateBody(8, 0);
  return body;
}
const std::string& Nearby20() {
  static const std::string body = NearbyGamesBody(20);
  return body;
}

BENCHMARK_CAPTURE(Sent, game_over_8x120, GameOver8x120());
BENCHMARK_CAPTURE(Sent, game_over_8x1000, GameOver8x1000());
BENCHMARK_CAPTURE(Sent, poll_8_players, Poll8());
BENCHMARK_CAPTURE(Sent, nearby_20, Nearby20());
BENCHMARK_CAPTURE(ZlibAt, game_over_8x120, GameOver8x120())->Arg(6)->Arg(9);
BENCHMARK_CAPTURE(ZlibAt, game_over_8x1000, GameOver8x1000())->Arg(6)->Arg(9);

}  // namespace
}  // namespace pursuit::bench

BENCHMARK_MAIN();
