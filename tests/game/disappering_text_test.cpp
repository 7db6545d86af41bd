/*
 * Checks a news line that clears itself on the simulated clock, in frames whose length each test
 * picks. The scene gives one object a text and the component under test; the tests then call
 * SetText and read the text, the panel or the stored clear time.
 */
#include "game/disappering_text.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(DisapperingTextTest, ANewTextReplacesTheOldOneAndItsTime) {
  testing::EngineHarness h(0.1);
  DisapperingText* line = nullptr;
  GameObject* panel = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& o = s.CreateRoot("News");
    o.AddComponent<Text>().text = "from the scene";
    panel = &s.CreateRoot("Panel");
    line = &o.AddComponent<DisapperingText>();
    line->panel = panel;
  });
  EXPECT_EQ(line->GetText()->text, "");
  EXPECT_FALSE(panel->activeSelf());
  const double start = h.engine().time().time;
  line->SetText("first", 5);
  EXPECT_TRUE(panel->activeSelf());
  while (h.engine().time().time < start + 2)
    h.Frame();
  // Set about 2 s in, for 1 s, so the line must clear near 3 s; had the first call's 5 s been
  // kept, it would still show when the loop ends.
  line->SetText("second", 1);
  const double second = h.engine().time().time;
  while (h.engine().time().time <= second + 1) {
    EXPECT_EQ(line->GetText()->text, "second");
    h.Frame();
  }
  EXPECT_EQ(line->GetText()->text, "");
  EXPECT_FALSE(panel->activeSelf());
}

TEST(DisapperingTextTest, PlainSetTextUsesTheLinesOwnTime) {
  testing::EngineHarness h(0.5);
  DisapperingText* line = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& o = s.CreateRoot("News");
    o.AddComponent<Text>();
    line = &o.AddComponent<DisapperingText>();
    line->timeBeforeDisappering = 2;
  });
  line->SetText("hello");
  EXPECT_FLOAT_EQ(line->clearTime, static_cast<float>(h.engine().time().time) + 2);
}

}  // namespace
}  // namespace pursuit
