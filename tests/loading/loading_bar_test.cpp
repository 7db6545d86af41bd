/*
 * Checks how LoadingBar eases a slider towards the loader's progress, which the test sets by hand
 * and then holds still, so a closed formula gives the expected value.
 */
#include "loading/loading_bar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"
#include "loading/scene_loader.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

TEST(LoadingBarTest, EachFrameClosesATenthOfTheGapToTheProgress) {
  EngineHarness h;
  SceneLoader& loader = SceneLoader::Instance(h.engine());
  Slider* slider = nullptr;
  h.LoadScene("Loading", [&](Scene& s) {
    GameObject& bar = s.CreateRoot("LoadingBar");
    slider = &bar.AddComponent<Slider>();
    slider->SetValueWithoutNotify(0.2f);
    bar.AddComponent<LoadingBar>();
  });
  EXPECT_EQ(h.engine().Find("LoadingBar")->GetComponent<LoadingBar>()->Slider(), slider);
  const float v0 = slider->value();
  const float P = 0.8f;
  loader.progress = P;
  for (int n = 1; n <= 30; ++n) {
    h.Frame();
    // With v0 at 0.2 the gap starts at 0.6 and keeps nine tenths of itself a frame: 0.26 after
    // one, 0.314 after two.
    EXPECT_NEAR(slider->value(), P - (P - v0) * std::pow(0.9f, static_cast<float>(n)), 1e-5)
        << "frame " << n;
  }
  // The slider keeps the value within its own range.
  slider->maxValue = 0.5f;
  h.Frame(100);
  // Progress at 0.8 lies above the new maximum, so the bar ends pressed against 0.5.
  EXPECT_EQ(slider->value(), 0.5f);
}

}  // namespace
}  // namespace pursuit
