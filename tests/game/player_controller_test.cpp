/*
 * Tests a player's marker: its glide and turn per frame, its colours, its arrow and its label.
 * Marker makes one in a scene with a GPS and a camera controller, a test gives it a target or a
 * colour, and frames carry out the movement. The session's ID decides whether a marker is the
 * phone's own, which turns with the compass and becomes the camera's target.
 */
#include "game/player_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"
#include "game/client_script.h"
#include "location/camera_controller.h"
#include "location/gps.h"
#include "menu/session.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

class PlayerControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Session::Of(h.engine()).ID = "me";
    h.LoadScene("S", [&](Scene& s) {
      s.CreateRoot("GPS").AddComponent<GPS>();
      controller = &s.CreateRoot("CameraController").AddComponent<CameraController>();
    });
  }
  PlayerController& Marker(const std::string& id, float speed = 1) {
    GameObject& o = h.engine().CreateObject("Player");
    o.AddComponent<SpriteRenderer>().color = {1, 1, 1, 1};
    auto& m = o.AddComponent<PlayerController>();
    // The fields are set before any frame runs, so the first frame already sees the id, the arrow
    // and the label.
    m.id = id;
    m.speed = speed;
    m.playerName = "TWFyaWE=";  // "Maria"
    GameObject& arrow = o.AddChild("Arrow");
    arrow.AddComponent<SpriteRenderer>();
    m.arrow = &arrow;
    m.nameLabel = &o.AddChild("NameLabel").AddComponent<WorldText>();
    return m;
  }
  EngineHarness h;
  CameraController* controller = nullptr;
};

TEST_F(PlayerControllerTest, GlidesAFixedShareOfTheWayPerFrame) {
  PlayerController& m = Marker("other");
  m.Move({10, 0});
  h.Frame();
  EXPECT_FLOAT_EQ(m.transform().position().x, 0.5f);
  h.Frame(9);
  // Each frame covers 5 % of what is left, so ten frames reach 10 * (1 - 0.95^10), about 4.01, and
  // the target is only approached.
  EXPECT_NEAR(m.transform().position().x, 10 * (1 - std::pow(0.95, 10)), 1e-4);
  EXPECT_EQ(m.nameLabel->text, "Maria");
  EXPECT_EQ(m.nameLabel->fontSize, 2);
  EXPECT_EQ(controller->target, nullptr);
}

TEST_F(PlayerControllerTest, TurnsTheShorterWay) {
  PlayerController& m = Marker("other");
  m.transform().SetRotation(350);
  m.Rotate(20);  // drawn at -20, that is 340
  h.Frame();
  // From 350 to 340 is 10 degrees down, and a frame turns 15 % of that: 350 - 1.5 = 348.5. The
  // plain difference to -20 would be 370 degrees.
  EXPECT_NEAR(m.transform().rotation(), 348.5f, 1e-3);
}

TEST_F(PlayerControllerTest, StandingPlayerKeepsItsAngle) {
  PlayerController& m = Marker("other", 0);
  m.transform().SetRotation(30);
  m.Rotate(200);
  h.Frame(5);
  EXPECT_FLOAT_EQ(m.transform().rotation(), 30);
}

TEST_F(PlayerControllerTest, OwnMarkerFollowsTheCompassAndTheCamera) {
  // A reported speed of 0 does not hold the own marker's turn.
  PlayerController& m = Marker("me", 0);
  m.transform().SetRotation(45);
  m.Rotate(200);
  h.Frame(2);
  EXPECT_EQ(controller->target, &m.gameObject());
  // The compass angle is reached within two frames, not approached in shares, and the 200 from
  // Rotate has no effect.
  EXPECT_NEAR(m.transform().rotation(), -GPS::Compass(h.engine()), 1e-3);
}

TEST_F(PlayerControllerTest, ColourOfBodyArrowAndLabel) {
  struct Case {
    std::string id;
    Color set;
    Color body;
    Color label;
  };
  const Color white{1, 1, 1, 1};
  // Black is lifted to a grey of 0.1 in the label alone. With kOwnColoursId the body is white
  // while arrow and label take the colour.
  const Case cases[] = {
      {"a", {0, 0, 0, 1}, {0, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 1}},
      {"b", {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},
      {PlayerController::kOwnColoursId, {0, 0, 1, 1}, white, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    PlayerController& m = Marker(c.id);
    m.SetColor(c.set);
    EXPECT_EQ(m.GetColor(), c.body) << c.id;
    EXPECT_EQ(m.ArrowSpriteRenderer()->color, c.set) << c.id;
    EXPECT_EQ(m.nameLabel->color, c.label) << c.id;
  }
}

// The sprites are held once found; a rewired arrow or a replaced body sprite is still the one
// coloured.
TEST_F(PlayerControllerTest, ColoursTheSpritesItHasNowAfterRewiring) {
  PlayerController& m = Marker("other");
  // This first colouring uses the old sprites, so the changes below meet a marker that already
  // holds them.
  m.SetColor({1, 0, 0, 1});
  GameObject& newArrow = m.gameObject().AddChild("Arrow 2");
  SpriteRenderer& newArrowSprite = newArrow.AddComponent<SpriteRenderer>();
  m.arrow = &newArrow;
  h.engine().Destroy(*m.GetSpriteRenderer());
  h.Frame();
  SpriteRenderer& newBody = m.gameObject().AddComponent<SpriteRenderer>();
  m.SetColor({0, 1, 0, 1});
  EXPECT_EQ(m.ArrowSpriteRenderer(), &newArrowSprite);
  EXPECT_EQ(newArrowSprite.color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(m.GetSpriteRenderer(), &newBody);
  EXPECT_EQ(newBody.color, (Color{0, 1, 0, 1}));
}

// The phone's player can change (a new login) while a marker lives.
TEST_F(PlayerControllerTest, ReadsWhoThePhonesPlayerIsEveryFrame) {
  PlayerController& m = Marker("later", 0);
  m.transform().SetRotation(45);
  h.Frame();
  // Another player's marker at speed 0 keeps its angle; after the change of ID the same marker
  // turns to the compass.
  EXPECT_FLOAT_EQ(m.transform().rotation(), 45);
  Session::Of(h.engine()).ID = "later";
  h.Frame();
  EXPECT_NEAR(m.transform().rotation(), -GPS::Compass(h.engine()), 1e-3);
}

TEST_F(PlayerControllerTest, DeadPlayerLosesItsArrow) {
  PlayerController& m = Marker("other");
  m.isDead = 1;
  h.Frame();
  EXPECT_FALSE(m.arrow->activeSelf());
}

}  // namespace
}  // namespace pursuit
