/*
 * Drives a ButtonScript through simulated touches and compares the button's scale, frame by frame,
 * with the expected curve. SetUp builds a scene with the timer hub, a canvas and one button, and
 * counts clicks through OnClick. Touches are given to the harness device and take effect in the
 * next Frame call, so each test sets a touch first and then runs frames. With frames of 0.02 s and
 * an animation time of 0.2 s, a full press or growth takes 10 frames.
 */
#include "util/button_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/rect_transform.h"
#include "platform/text.h"
#include "util/message_events.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

constexpr float kFrame = 0.02f;
constexpr Vec2 kOnButton{540, 960};
constexpr Vec2 kOffButton{100, 100};

// 1 − 0.1 × (u + u² − u³): the press from rest with scale 0.9, time 0.2 s and steepness 1.
float PressFromRest(float u) {
  // Past the end of the animation the value stays at 1 − 0.1 × (1 + 1 − 1) = 0.9.
  u = std::min(u, 1.0f);
  return 1 - 0.1f * (u + u * u - u * u * u);
}

class ButtonScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.LoadScene("UI", [this](Scene& s) {
      // The hub comes first, so timers have ticked when the button reads its animation.
      s.CreateRoot("MessageEvents").AddComponent<MessageEvents>();
      GameObject& canvas = s.CreateRoot("Canvas");
      canvas.AddComponent<RectTransform>().Stretch();
      canvas.AddComponent<Canvas>();
      GameObject& element = canvas.AddChild("PlayBtn");
      auto& rect = element.AddComponent<RectTransform>();
      rect.sizeDelta = {400, 200};
      // A scale that is neither 1 nor equal on both axes shows whether the script multiplies the
      // original scale or overwrites it.
      element.transform().localScale = {2, 3, 1};
      element.AddComponent<Image>();
      GameObject& label = element.AddChild("Text");
      label.AddComponent<RectTransform>();
      label.AddComponent<Text>().raycastTarget = false;
      button = &element.AddComponent<ButtonScript>();
      button->Text = "Play";
      button->AnimationScale = 0.9f;
      button->AnimationTime = 0.2f;
      button->AnimationSteepness = 1;
      button->children.text = &label;
      button->OnClick.Add([this] { ++clicks; });
    });
  }
  // The element's scale as a factor of its scale at creation.
  float Factor() const {
    const Vec3 scale = button->transform().localScale;
    // Both axes have to shrink by the same factor, which is checked each time a test asks for it.
    EXPECT_NEAR(scale.y / 3, scale.x / 2, 1e-6);
    return scale.x / 2;
  }

  EngineHarness h{kFrame};
  ButtonScript* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonScriptTest, ShowsItsTextAndStartsAtFullSize) {
  // Read before any frame has run: the label has its text as soon as the scene is loaded.
  EXPECT_EQ(h.engine().Find("PlayBtn/Text")->GetComponent<Text>()->text, "Play");
  h.Frame();
  EXPECT_EQ(Factor(), 1.0f);
}

TEST_F(ButtonScriptTest, APressFromRestFollowsTheFittedCurveAndHolds) {
  h.device().TouchDown(0, kOnButton);
  // Frame n is at u = n / 10, so frame 5 gives 1 − 0.1 × 0.625 = 0.9375. Frames 11 to 14 lie past
  // the end and check that the size holds while the finger stays down.
  for (int n = 1; n <= 14; ++n) {
    h.Frame();
    EXPECT_NEAR(Factor(), PressFromRest(n * kFrame / 0.2f), 1e-5) << "frame " << n;
  }
  EXPECT_NEAR(Factor(), 0.9f, 1e-6);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonScriptTest, AReleaseHalfWayGrowsBackFromWhereThePressHadGot) {
  h.device().TouchDown(0, kOnButton);
  h.Frame(5);
  const float reached = Factor();
  EXPECT_NEAR(reached, PressFromRest(0.5f), 1e-5);
  h.device().TouchUp(0, kOnButton);
  h.Frame();
  EXPECT_EQ(clicks, 1);  // at the release, not at the end of the growth
  // No jump: one frame of growth from where it was.
  const float u = kFrame / 0.2f;
  // With reached at 0.9375 and u at 0.1, the first frame grows to 0.9375 + 0.0625 × 0.109, about
  // 0.9443.
  EXPECT_NEAR(Factor(), reached + (1 - reached) * (u + u * u - u * u * u), 1e-5);
  // These nine complete the ten frames of growth; the three after them check that it does not run
  // past full size.
  h.Frame(9);
  EXPECT_NEAR(Factor(), 1.0f, 1e-6);
  h.Frame(3);
  EXPECT_NEAR(Factor(), 1.0f, 1e-6);
}

TEST_F(ButtonScriptTest, DraggingOffGrowsBackAndReleasingOutsideRunsNothing) {
  h.device().TouchDown(0, kOnButton);
  h.Frame(10);
  EXPECT_NEAR(Factor(), 0.9f, 1e-6);
  h.device().TouchMove(0, kOffButton);
  h.Frame();
  // The growth starts when the finger leaves the button, while it is still down.
  EXPECT_GT(Factor(), 0.9f);
  h.Frame(10);
  EXPECT_NEAR(Factor(), 1.0f, 1e-6);
  h.device().TouchUp(0, kOffButton);
  h.Frame();
  EXPECT_EQ(clicks, 0);
}

// The finger goes down outside and only slides across, so neither entering nor leaving may start
// an animation. Twelve frames are longer than a whole one.
TEST_F(ButtonScriptTest, LeavingWithoutAPressKeepsTheSize) {
  h.device().TouchDown(0, kOffButton);
  h.Frame();
  h.device().TouchMove(0, kOnButton);
  h.Frame();
  h.device().TouchMove(0, kOffButton);
  for (int n = 0; n < 12; ++n) {
    h.Frame();
    EXPECT_EQ(Factor(), 1.0f);
  }
}

TEST_F(ButtonScriptTest, PressesDoNotLeaveTimersBehind) {
  // Three frames per press are fewer than the ten a growth needs, so each new press interrupts the
  // one before.
  auto press = [&] {
    h.device().TouchDown(0, kOnButton);
    h.Frame(2);
    h.device().TouchUp(0, kOnButton);
    h.Frame();
  };
  // The first press gives the button its one size animation; later ones replace it.
  press();
  const std::size_t ticking = MessageEvents::Lists(h.engine()).UpdateEvent.Count();
  EXPECT_EQ(ticking, 1u);
  for (int i = 1; i < 50; ++i)
    press();
  EXPECT_EQ(clicks, 50);
  EXPECT_EQ(MessageEvents::Lists(h.engine()).UpdateEvent.Count(), ticking);
}

}  // namespace
}  // namespace pursuit
