// What the buttons' timer per press costs: making and dropping a timer (a copy-on-write change
// of the frame list each way) and one frame's dispatch, with a given number of live timers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine_harness.h"
#include "util/message_events.h"
#include "util/timer.h"

namespace pursuit {
namespace {

std::vector<std::unique_ptr<Timer>> LiveTimers(Engine& engine, int count) {
  std::vector<std::unique_ptr<Timer>> timers;
  for (int i = 0; i < count; ++i) {
    timers.push_back(std::make_unique<Timer>(engine, Timer::TimeType::DeltaTime));
    timers.back()->Start();
  }
  return timers;
}

void BM_TimerMakeAndDrop(benchmark::State& state) {
  testing::EngineHarness h;
  const auto live = LiveTimers(h.engine(), static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Timer timer(h.engine(), Timer::TimeType::DeltaTime);
    benchmark::DoNotOptimize(timer.elapsedSeconds);
  }
}
BENCHMARK(BM_TimerMakeAndDrop)->Arg(10)->Arg(100)->Arg(1000);

void BM_TimerDispatch(benchmark::State& state) {
  testing::EngineHarness h;
  h.LoadScene("Hub", [](Scene& s) { s.CreateRoot("MessageEvents").AddComponent<MessageEvents>(); });
  const auto live = LiveTimers(h.engine(), static_cast<int>(state.range(0)));
  for (auto _ : state)
    MessageEvents::Lists(h.engine()).UpdateEvent.Invoke();
  benchmark::DoNotOptimize(live.front()->elapsedSeconds);
}
BENCHMARK(BM_TimerDispatch)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace pursuit
BENCHMARK_MAIN();
