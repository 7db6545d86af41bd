// The centred column: the whole width of an upright screen, an upright layout's width in the
// middle of a screen on its side, following the screen when it turns.
#include "display/screen_column.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/rect_transform.h"

namespace pursuit {
namespace {

TEST(ScreenColumnTest, SpansAnUprightScreenAndCentresOnAWideOne) {
  testing::EngineHarness h;
  RectTransform* rect = nullptr;
  h.LoadScene("Column", [&](Scene& s) {
    GameObject& panel = s.CreateRoot("Panel");
    rect = &panel.AddComponent<RectTransform>();
    rect->Stretch();
    panel.AddComponent<ScreenColumn>();
  });
  struct Case {
    Vec2 screen;
    float left, right;
  } const cases[] = {
      {{1080, 1920}, 0, 1},         {{900, 1920}, 0, 1},  {{3240, 1920}, 1.0f / 3, 2.0f / 3},
      {{2160, 1920}, 0.25f, 0.75f}, {{1080, 1920}, 0, 1},
  };
  for (const Case& c : cases) {
    h.engine().SetScreenSize(c.screen);
    h.Frame();
    EXPECT_FLOAT_EQ(rect->anchorMin.x, c.left) << c.screen.x;
    EXPECT_FLOAT_EQ(rect->anchorMax.x, c.right) << c.screen.x;
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 0);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 1);
  }
}

}  // namespace
}  // namespace pursuit
