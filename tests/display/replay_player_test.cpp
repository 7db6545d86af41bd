// The replay in the real game scene: the time bar's moment against where the markers stand, the
// reveals and the catch from their moments on, and playing at a chosen speed by frames.
#include "display/replay_player.h"

#include <gtest/gtest.h>

#include <string>

#include "game_scene_fixture.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/line_renderer.h"
#include "platform/slider.h"

namespace pursuit {
namespace {

using testing::GameSceneFixture;

struct Point {
  double lat;
  double lon;
  // Seconds after the game's start; below 0 for a point sent without a time.
  double seconds;
};

// Ann walks north, then east; Bo (the Outlaw) east, with one point that has no time. The last
// timed point, at 300 s, ends the chase.
const std::vector<Point> kAnn = {{55.0, 12.0, 0}, {55.01, 12.0, 100}, {55.01, 12.02, 300}};
const std::vector<Point> kBo = {{55.0, 12.0, 0}, {55.0, 12.01, -1}, {55.0, 12.02, 200}};

class ReplayPlayerTest : public GameSceneFixture {
 protected:
  void SetUp() override {
    GameSceneFixture::SetUp();
    started = StartedAgo(600);
    start = *ParseGameClock(started);
    backend.Answer("GetParameters", kParameters);
    backend.Answer("GetPlayerData", [this](const testing::ScriptedHttpClient::Request& r) {
      return Game(r.query.at("trace") == "1");
    });
  }
  std::string Trace(const std::vector<Point>& points) const {
    std::string out;
    for (const Point& p : points) {
      out += std::string(out.empty() ? "" : ",") + R"({"latitude":)" + std::to_string(p.lat) +
             R"(,"longitude":)" + std::to_string(p.lon);
      if (p.seconds >= 0)
        out += R"(,"time":")" +
               FormatIsoDateTime(start + std::chrono::seconds(static_cast<int>(p.seconds))) + "\"";
      out += "}";
    }
    return out;
  }
  std::string Game(bool withPaths) const {
    auto player = [&](const char* id, const char* name, int type, int colour,
                      const std::vector<Point>& path) {
      return std::string(R"({"id":")") + id + R"(","playerName":")" +
             MenuScript::Base64Encode(name) +
             R"(","latitude":55.0,"longitude":12.0,"playertype":)" + std::to_string(type) +
             R"(,"colorIndex":)" + std::to_string(colour) + R"(,"trace":[)" +
             (withPaths ? Trace(path) : "") + "]}";
    };
    return R"({"Players":[)" + player("hunter-1", "Ann", 0, 1, kAnn) + "," +
           player("outlaw-1", "Bo", 1, 0, kBo) + R"(],"centerLatitude":55.0,)" +
           R"("centerLongitude":12.0,"gameStarted":")" + started +
           R"(","gameWinnerTeam":"bountyHunters","gameWinnerPlayer":")" +
           MenuScript::Base64Encode("Ann") + "\"}";
  }
  void Click(const std::string& path) {
    GameObject* o = h.engine().Find(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetComponent<Button>()->onClick.Invoke();
    h.Frame();
  }
  ReplayPlayer& Replay() { return *h.engine().Find("Replay")->GetComponent<ReplayPlayer>(); }
  GameObject* Child(const std::string& name) const {
    return h.engine().Find("Replay/ReplayWorld/" + name);
  }
  // The world position a share of the way between two places.
  Vec3 Between(double lat0, double lon0, double lat1, double lon1, float share) const {
    const Vec3 a = client->map->GeoToWorldPosition(lat0, lon0);
    const Vec3 b = client->map->GeoToWorldPosition(lat1, lon1);
    return a + (b - a) * share;
  }
  static void ExpectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 0.05f);
    EXPECT_NEAR(got.y, want.y, 0.05f);
  }

  std::string started;
  UtcInstant start;
};

TEST_F(ReplayPlayerTest, TheTimeBarPlacesEveryMarkerOnItsPathAtThatMoment) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return backend.Count("GetPlayerData") > 1 && client->gameOver; }));
  ASSERT_TRUE(Settle());
  Click("GameCanvas/GameOverPanel/ReplayButton");
  ASSERT_TRUE(Replay().IsOpen());
  EXPECT_TRUE(h.engine().Find("GameCanvas/ReplayPanel")->activeInHierarchy());
  EXPECT_NE(Camera::Main(h.engine()), nullptr);
  EXPECT_DOUBLE_EQ(Replay().duration(), 300);
  Click("GameCanvas/ReplayPanel/ReplayPause");
  Slider* bar = h.engine().Find("GameCanvas/ReplayPanel/ReplayTimeBar")->GetComponent<Slider>();

  // Bo's untimed point lies halfway between 0 s and 200 s; the head start ends at 120 s and a
  // reveal follows every 60 s; Ann's catch is at the end.
  struct Case {
    float share;
    Vec3 ann;
    Vec3 bo;
    int reveals;
    bool caught;
    const char* clock;
  } const cases[] = {
      {0, Between(55, 12, 55, 12, 0), Between(55, 12, 55, 12, 0), 0, false, "0:00 / 5:00"},
      {0.25f, Between(55, 12, 55.01, 12, 0.75f), Between(55, 12, 55, 12.01, 0.75f), 0, false,
       "1:15 / 5:00"},
      {0.5f, Between(55.01, 12, 55.01, 12.02, 0.25f), Between(55, 12.01, 55, 12.02, 0.5f), 1, false,
       "2:30 / 5:00"},
      {0.875f, Between(55.01, 12, 55.01, 12.02, 0.8125f), Between(55, 12.02, 55, 12.02, 0), 3,
       false, "4:22 / 5:00"},
      {1, Between(55.01, 12.02, 55.01, 12.02, 0), Between(55, 12.02, 55, 12.02, 0), 4, true,
       "5:00 / 5:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    bar->SetValue(c.share);
    h.Frame();
    EXPECT_NEAR(Replay().seconds(), 300 * c.share, 0.01);
    ExpectNear(Child("ReplayHunter")->transform().position(), c.ann);
    ExpectNear(Child("ReplayOutlaw")->transform().position(), c.bo);
    // The tail ends at the marker and fades in from nothing.
    const auto* tail = Child("ReplayTail")->GetComponent<LineRenderer>();
    ASSERT_FALSE(tail->positions.empty());
    ExpectNear(tail->positions.back(), c.ann);
    EXPECT_EQ(tail->startColor.a, 0);
    int reveals = 0;
    for (const auto& child : h.engine().Find("Replay/ReplayWorld")->children())
      reveals += child->name == "ReplayReveal" && child->activeSelf();
    EXPECT_EQ(reveals, c.reveals);
    EXPECT_EQ(Child("ReplayCatch")->activeSelf(), c.caught);
    EXPECT_EQ(LabelText("GameCanvas/ReplayPanel/ReplayClock"), c.clock);
  }
  // The first reveal stands where Bo was at 120 s: a fifth of the way from his untimed point.
  ExpectNear(Child("ReplayReveal")->transform().position(), Between(55, 12.01, 55, 12.02, 0.2f));
}

TEST_F(ReplayPlayerTest, EachSpeedPlaysThatManySecondsPerSecondOfFrames) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return backend.Count("GetPlayerData") > 1 && client->gameOver; }));
  ASSERT_TRUE(Settle());
  Click("GameCanvas/GameOverPanel/ReplayButton");
  struct {
    const char* button;
    double afterOneSecond;
  } const cases[] = {{"Replay1x", 1}, {"Replay10x", 10}, {"Replay60x", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Click("GameCanvas/ReplayPanel/ReplayPause");
    Replay().Seek(0);
    Click(std::string("GameCanvas/ReplayPanel/") + c.button);
    // The click's own frame already played one frame's worth.
    for (int i = 1; i < 60; ++i)
      h.Frame();
    EXPECT_NEAR(Replay().seconds(), c.afterOneSecond, 1e-6);
  }
  // Played to the end, it stops there; paused, frames leave it where it is.
  Replay().Seek(299.5);
  for (int i = 0; i < 10; ++i)
    h.Frame();
  EXPECT_DOUBLE_EQ(Replay().seconds(), 300);
  EXPECT_EQ(Replay().speed(), 0);
  Replay().Seek(42);
  h.Frame();
  EXPECT_DOUBLE_EQ(Replay().seconds(), 42);
  // Results closes the replay and gives the screen back to the game.
  Click("GameCanvas/ResultsButton");
  EXPECT_FALSE(Replay().IsOpen());
  EXPECT_FALSE(h.engine().Find("GameCanvas/ReplayPanel")->activeInHierarchy());
  // The game-over screen shares the result with the chase's length and the game's watch link,
  // on the configured host, for the replay.
  Click("GameCanvas/GameOverPanel/ShareButton");
  EXPECT_EQ(h.device().sharedTexts(),
            std::vector<std::string>{"The Bounty Hunters won, the Outlaw caught by Ann, after "
                                     "5:00.\nAnn: 0.00 km\nBo (Outlaw): 0.00 km\n"
                                     "Replay: https://localhost:8443/?watch=game-1"});
}

}  // namespace
}  // namespace pursuit
