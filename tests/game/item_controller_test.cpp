/*
 * Tests a bomb marker's 45 s countdown and spin, its glide and the counter of held items, all in
 * one small scene. The countdown tests set ActivatedTime relative to the harness clock, run a
 * frame and read what the marker made of it.
 */
#include "game/item_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "game/client_script.h"
#include "game/item_counter.h"
#include "menu/session.h"

namespace pursuit {
namespace {

using namespace std::chrono_literals;

class ItemControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.LoadScene("S", [&](Scene& s) {
      GameObject& o = s.CreateRoot("Poison");
      o.AddComponent<SpriteRenderer>().color = {0.2f, 0.8f, 0.2f, 1};
      bomb = &o.AddComponent<ItemController>();
      bomb->nameLabel = &o.AddChild("Label").AddComponent<WorldText>();
      bomb->ActivatedTime = h.clock().UtcNow() + 100s;
      GameObject& counterObject = s.CreateRoot("ItemCounter");
      counterObject.AddChild("Count").AddComponent<Text>();
      counter = &counterObject.AddComponent<ItemCounter>();
    });
  }
  testing::EngineHarness h;
  ItemController* bomb = nullptr;
  ItemCounter* counter = nullptr;
};

TEST_F(ItemControllerTest, CountsDownThenSpins) {
  struct Case {
    std::chrono::milliseconds ago;
    std::string label;
    float alpha;
    bool spins;
  };
  // The label shows 45 less the whole seconds since activation: 10.4 s gives 45 - 10 = 35 and 44.5
  // s gives 1. At 50 s it is empty, the alpha has gone from 0.5 to 0.8 and the marker turns by 3
  // degrees per frame.
  const Case cases[] = {{10'400ms, "35", 0.5f, false},
                        {0ms, "45", 0.5f, false},
                        {44'500ms, "1", 0.5f, false},
                        {50'000ms, "", 0.8f, true}};
  // The 16 ms added below leave the age about 0.7 ms above c.ago once the frame has run, so the 0
  // ms case falls just after its activation.
  for (const Case& c : cases) {
    // The frame moves the clock on by 16.7 ms.
    bomb->ActivatedTime = h.clock().UtcNow() + std::chrono::milliseconds(16) - c.ago;
    const float before = bomb->transform().localRotation;
    h.Frame();
    EXPECT_EQ(bomb->nameLabel->text, c.label);
    EXPECT_FLOAT_EQ(bomb->GetSpriteRenderer()->color.a, c.alpha);
    EXPECT_FLOAT_EQ(bomb->GetSpriteRenderer()->color.g, 0.8f);
    EXPECT_FLOAT_EQ(bomb->transform().localRotation - before, c.spins ? 3 : 0);
  }
}

// The label is formatted only when the shown second changes: frame by frame it must still show
// exactly the count of that frame, and win back a text written over it.
TEST_F(ItemControllerTest, CountdownTextFollowsTheSecondInEveryFrame) {
  // Eight frames carry the age from 9.95 s to about 10.08 s, across the change from 36 to 35.
  bomb->ActivatedTime = h.clock().UtcNow() - 9'950ms;
  std::vector<std::string> shown;
  for (int frame = 0; frame < 8; ++frame) {
    h.Frame();
    const double e =
        std::chrono::duration<double>(h.engine().time().utcNow - bomb->ActivatedTime).count();
    EXPECT_EQ(bomb->nameLabel->text, std::to_string(45 - static_cast<int>(std::floor(e))));
    shown.push_back(bomb->nameLabel->text);
  }
  EXPECT_EQ(shown.front(), "36");
  EXPECT_EQ(shown.back(), "35");
  // Still in the same second, so the label has to be written again although the number is
  // unchanged.
  bomb->nameLabel->text = "overwritten";
  h.Frame();
  EXPECT_EQ(bomb->nameLabel->text, "35");
  bomb->ActivatedTime = h.clock().UtcNow() - 60s;  // armed: no count
  h.Frame();
  EXPECT_EQ(bomb->nameLabel->text, "");
  bomb->ActivatedTime = h.clock().UtcNow() - 1'500ms;  // counting again
  h.Frame();
  EXPECT_EQ(bomb->nameLabel->text, "44");
}

TEST_F(ItemControllerTest, GlidesToItsTargetAndCounterShowsTheCount) {
  bomb->MoveInstant({4, 2});
  EXPECT_EQ(bomb->transform().position(), (Vec3{4, 2, 0}));
  // The target is 10 units away and a frame covers a twentieth of the way, so x goes from 4 to
  // 4.5.
  bomb->Move({14, 2});
  h.Frame();
  EXPECT_FLOAT_EQ(bomb->transform().position().x, 4.5f);
  Session::Of(h.engine()).itemCount = 3;
  h.Frame();
  EXPECT_EQ(counter->GetText()->text, "3");
  Session::Of(h.engine()).itemCount = 0;
}

}  // namespace
}  // namespace pursuit
