#include "game/move_towards_point.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(MoveTowardsPointTest, SlidesFromTheParentsOriginToItsPlace) {
  testing::EngineHarness h(0.1);
  GameObject* element = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& parent = s.CreateRoot("Parent");
    parent.transform().localPosition = {5, 5, 0};
    element = &parent.AddChild("Icon");
    element->transform().localPosition = {0, 1, 0};
    element->AddComponent<MoveTowardsPoint>().speed = 2;
  });
  // Woken at the origin; the frame that loaded the scene may have moved it one step.
  EXPECT_LE(element->transform().localPosition.y, 0.2f + 1e-5f);
  std::vector<float> ys;
  for (int i = 0; i < 6; ++i) {
    h.Frame();
    ys.push_back(element->transform().localPosition.y);
  }
  EXPECT_FLOAT_EQ(ys.back(), 1);
  EXPECT_FLOAT_EQ(element->transform().localPosition.x, 0);
  for (std::size_t i = 1; i < ys.size(); ++i)
    EXPECT_GE(ys[i], ys[i - 1]);
}

}  // namespace
}  // namespace pursuit
