// The tutorial scene, paged by real touches on a 1000-pixel-wide screen.
#include "display/tutorial_script.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine_harness.h"
#include "platform/button.h"
#include "platform/engine.h"
#include "scenes/tutorial_scene.h"

namespace pursuit {
namespace {

class TutorialScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }

  // A fresh engine with the tutorial loaded.
  void Open() {
    // Replacing the harness destroys the previous engine and its scene, so script points at
    // nothing valid until it is looked up again below. Tests that call Open must not keep
    // references into the old harness.
    harness = std::make_unique<testing::EngineHarness>();
    testing::EngineHarness& h = *harness;
    h.engine().SetScreenSize({1000, 1920});
    // Stand-ins for the scenes the tutorial leads to.
    h.engine().scenes().Register("MenuScene", [](Scene& s) { s.CreateRoot("MenuStandIn"); });
    h.engine().scenes().Register("LoadingScreen", [](Scene&) {});
    h.LoadScene("TutorialScene", BuildTutorialScene);
    h.Frame();
    script = h.engine().FindObjectOfType<TutorialScript>();
    ASSERT_NE(script, nullptr);
  }

  // A finger pressed at x, moved by dx (negative: to the left) and lifted, then a second for
  // the glide to settle.
  void Swipe(float dx, float x = 500) {
    testing::EngineHarness& h = *harness;
    HeadlessDevice& d = h.device();
    d.TouchDown(0, {x, 960});
    h.Frame();
    // The move is split over two frames so that the script sees a drag in progress and not a
    // single jump.
    d.TouchMove(0, {x + dx / 2, 960});
    h.Frame();
    d.TouchMove(0, {x + dx, 960});
    h.Frame();
    d.TouchUp(0, {x + dx, 960});
    h.Frame(60);
  }
  float StripX() const { return script->StripPosition().x; }

  std::unique_ptr<testing::EngineHarness> harness;
  TutorialScript* script = nullptr;
};

TEST_F(TutorialScriptTest, ASwipeTurnsAPageOnlyPastTheThreshold) {
  struct Case {
    const char* name;
    float dx;
    int page;
    float restingX;
  };
  // The two left swipes bracket the threshold between 150 and 250 pixels. Page n rests at -(n - 1)
  // * 1000, one screen width per page, so page 2 is at -1000; page 1 has nothing before it to turn
  // to.
  const Case cases[] = {
      {"150 pixels to the left glides back", -150, 1, 0},
      {"250 pixels to the left turns the page", -250, 2, -1000},
      {"to the right on page 1 stays", 400, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Swipe(c.dx);
    EXPECT_EQ(script->currentPage, c.page);
    EXPECT_FLOAT_EQ(script->panelLocation.x, c.restingX);
    EXPECT_NEAR(StripX(), c.restingX, 0.5);
  }
}

TEST_F(TutorialScriptTest, TheStripFollowsTheFingerSidewaysWhileDragging) {
  testing::EngineHarness& h = *harness;
  HeadlessDevice& d = h.device();
  d.TouchDown(0, {500, 960});
  h.Frame();
  d.TouchMove(0, {380, 1200});
  h.Frame();
  EXPECT_TRUE(script->dragging);
  // The finger went from 500 to 380, so the strip moves by the same 120 pixels; the 240 pixels of
  // vertical movement are dropped.
  EXPECT_FLOAT_EQ(StripX(), -120);
  EXPECT_FLOAT_EQ(script->StripPosition().y, 0);
  d.TouchUp(0, {380, 1200});
  h.Frame();
}

TEST_F(TutorialScriptTest, TheSeventhForwardSwipeLoadsTheMenu) {
  testing::EngineHarness& h = *harness;
  // Six swipes lead from page 1 to page 7, the last, which rests at -6000. Starting at 700 keeps
  // the finger on the screen.
  for (int i = 0; i < 6; ++i)
    Swipe(-300, 700);
  EXPECT_EQ(script->currentPage, 7);
  EXPECT_NEAR(StripX(), -6000, 0.5);
  EXPECT_EQ(h.engine().scenes().GetSceneByName("MenuScene"), nullptr);
  Swipe(-300, 700);
  // Time beyond the swipe's own second for the scene change to finish, including the unloading of
  // the tutorial.
  h.Frame(30);
  EXPECT_NE(h.engine().scenes().GetSceneByName("MenuScene"), nullptr);
  EXPECT_EQ(h.engine().scenes().GetSceneByName("TutorialScene"), nullptr);
}

TEST_F(TutorialScriptTest, AGlideFromRestIsHalfWayAtHalfItsTime) {
  testing::EngineHarness& h = *harness;
  // With no starting speed the glide is symmetric in time, so half the distance is covered at 0.25
  // of its 0.5 seconds. The last 15 frames check that it stays at the target.
  script->speed = 0;
  script->endDragTime = static_cast<float>(h.engine().time().unscaledTime);
  script->NewSmoothMove({0, 0, 0}, {1000, 0, 0});
  h.Frame(15);  // 0.25 s
  EXPECT_NEAR(StripX(), 500, 1);
  h.Frame(15);
  EXPECT_NEAR(StripX(), 1000, 0.5);
  h.Frame(15);
  EXPECT_NEAR(StripX(), 1000, 0.5);
}

TEST_F(TutorialScriptTest, TheEndButtonLoadsTheMenu) {
  testing::EngineHarness& h = *harness;
  Button* end = h.engine().Find("TutorialCanvas/OnClickEndTutorial")->GetComponent<Button>();
  // Calls the button's handlers directly, so this covers the wiring to the menu and not the touch
  // handling.
  end->onClick.Invoke();
  h.Frame(30);
  EXPECT_NE(h.engine().scenes().GetSceneByName("MenuScene"), nullptr);
}

}  // namespace
}  // namespace pursuit
