// The engine's frame dispatch for 1,000 objects with two components each, against a plain loop
// making the same virtual calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine_harness.h"

namespace pursuit {
namespace {

constexpr int kObjects = 1000;

// A step that does a little work the optimiser cannot drop.
class Spinner : public Component {
 public:
  int counter = 0;

 protected:
  void FixedUpdate() override { ++counter; }
  void Update() override { ++counter; }
  void LateUpdate() override { ++counter; }
};

// The same three calls through a plain virtual interface.
struct PlainStep {
  virtual ~PlainStep() = default;
  virtual void FixedUpdate() = 0;
  virtual void Update() = 0;
  virtual void LateUpdate() = 0;
};
struct PlainSpinner final : PlainStep {
  int counter = 0;
  void FixedUpdate() override { ++counter; }
  void Update() override { ++counter; }
  void LateUpdate() override { ++counter; }
};

void BM_EngineFrame(benchmark::State& state) {
  // One fixed step per frame, as at 50 frames a second.
  testing::EngineHarness h(0.02);
  h.LoadScene("Bench", [](Scene& s) {
    for (int i = 0; i < kObjects; ++i) {
      GameObject& o = s.CreateRoot("Object");
      o.AddComponent<Spinner>();
      o.AddComponent<Spinner>();
    }
  });
  h.Frame();
  for (auto _ : state)
    h.Frame();
  state.SetItemsProcessed(state.iterations() * kObjects * 2);
}
BENCHMARK(BM_EngineFrame);

void BM_PlainLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainStep>> steps;
  for (int i = 0; i < kObjects * 2; ++i)
    steps.push_back(std::make_unique<PlainSpinner>());
  for (auto _ : state) {
    for (auto& s : steps)
      s->FixedUpdate();
    for (auto& s : steps)
      s->Update();
    for (auto& s : steps)
      s->LateUpdate();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects * 2);
}
BENCHMARK(BM_PlainLoop);

}  // namespace
}  // namespace pursuit

BENCHMARK_MAIN();
