// The glow blinks on game time: switched at once, then every two seconds.
#include "display/blink_light.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/halo.h"
#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(BlinkLightTest, SwitchesTheGlowEveryTwoSecondsOfGameTime) {
  testing::EngineHarness h(0.05);
  // Half-speed game time: two seconds of it take four real ones.
  h.engine().time().timeScale = 0.5;
  Halo* halo = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& light = s.CreateRoot("Light");
    halo = &light.AddComponent<Halo>();
    light.AddComponent<BlinkLight>();
  });
  h.Frame();
  EXPECT_FALSE(halo->enabled());  // it started on
  std::vector<double> flips;      // real times of the switches
  bool last = halo->enabled();
  while (flips.size() < 2 && h.engine().time().unscaledTime < 20) {
    h.Frame();
    if (halo->enabled() != last) {
      last = halo->enabled();
      flips.push_back(h.engine().time().unscaledTime);
    }
  }
  ASSERT_EQ(flips.size(), 2u);
  EXPECT_TRUE(halo->enabled() == false);
  EXPECT_NEAR(flips[1] - flips[0], 4.0, 0.051);
}

TEST(BlinkLightTest, AnObjectWithoutGlowIsReportedAndLeftAlone) {
  testing::EngineHarness h;
  h.LoadScene("S", [&](Scene& s) { s.CreateRoot("Plain").AddComponent<BlinkLight>(); });
  h.Frame();
  EXPECT_TRUE(h.log().Contains("BlinkLight: no Halo on Plain"));
}

}  // namespace
}  // namespace pursuit
