/*
 * Runs a slider-driven bar through simulated frames and checks the share of game time left that it
 * shows. The bar reads full before LoadFinished, with or without a game length in the session;
 * afterwards it follows the session's start time and length.
 */
#include "display/game_time_bar.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "game/client_script.h"
#include "menu/session.h"

namespace pursuit {
namespace {

TEST(GameTimeBarTest, ShowsTheShareOfGameTimeLeftOnceLoadedAndKnown) {
  // Frames of exactly half a second keep the simulated UTC clock on whole microseconds.
  testing::EngineHarness h{0.5};
  GameTimeBar* bar = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& o = s.CreateRoot("gameTimeBar");
    auto& slider = o.AddComponent<Slider>();
    slider.SetValueWithoutNotify(0.3f);
    bar = &o.AddComponent<GameTimeBar>();
    bar->slider = &slider;
  });
  h.Frame();
  EXPECT_FLOAT_EQ(bar->slider->value(), 1);
  StringMap p;
  p.Set("paramMaxGameTime", "600");
  Session::Of(h.engine()).parameters = p;
  auto at = [&](double E) {
    // The frame moves the clock on half a second before the bar reads it, so the start is counted
    // back from that instant. From the present, 150 would become 150.5.
    const auto next = h.clock().UtcNow() + std::chrono::milliseconds(500);
    Session::Of(h.engine()).startTime =
        next -
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(E));
    h.Frame();
  };
  at(150);
  EXPECT_FLOAT_EQ(bar->slider->value(), 1) << "waits for the end of loading";
  bar->LoadFinished();
  struct Case {
    double E;
    float value;
  };
  // Of 600 seconds, 150 leave 450/600 = 0.75; 700 and -5 fall outside the range and are clamped.
  const Case cases[] = {{150, 0.75f}, {700, 0}, {-5, 1}, {0, 1}};
  for (const Case& c : cases) {
    at(c.E);
    EXPECT_NEAR(bar->slider->value(), c.value, 1e-5) << c.E;
  }
  // A creator whose device writes a decimal comma: the same game length.
  p.Set("paramMaxGameTime", "600,0");
  Session::Of(h.engine()).parameters = p;
  at(150);
  EXPECT_NEAR(bar->slider->value(), 0.75f, 1e-5);
  Session::Of(h.engine()).parameters.reset();
}

}  // namespace
}  // namespace pursuit
