#include "game/item_controller.h"

#include <gtest/gtest.h>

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
  const Case cases[] = {{10'400ms, "35", 0.5f, false},
                        {0ms, "45", 0.5f, false},
                        {44'500ms, "1", 0.5f, false},
                        {50'000ms, "", 0.8f, true}};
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

TEST_F(ItemControllerTest, GlidesToItsTargetAndCounterShowsTheCount) {
  bomb->MoveInstant({4, 2});
  EXPECT_EQ(bomb->transform().position(), (Vec3{4, 2, 0}));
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
