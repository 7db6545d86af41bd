// The results overview in the real game scene: closing the results frames every path on the
// screen with the overview's own camera, pans and zooms there alone, keys every player, and
// gives the screen back to the game's camera.
#include "display/results_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game_scene_fixture.h"
#include "location/camera_controller.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/line_renderer.h"

namespace pursuit {
namespace {

using testing::GameSceneFixture;

struct Walk {
  const char* id;
  const char* name;
  int type;
  int colorIndex;
  float metres;
  // From the centre to as far as this, in degrees north and east.
  float north;
  float east;
};

// Two walks of over a kilometre each way from the play area's centre, far off the game map's
// view, and one short one.
constexpr Walk kWalks[] = {
    {"hunter-1", "Ann", 0, 1, 1520, 0.012f, -0.02f},
    {"outlaw-1", "Bo", 1, 0, 2480, -0.015f, 0.025f},
    {"hunter-2", "Cy", 0, 3, 90, 0.0005f, 0.0005f},
};

class ResultsOverviewTest : public GameSceneFixture {
 protected:
  void SetUp() override {
    GameSceneFixture::SetUp();
    backend.Answer("GetParameters", kParameters);
    backend.Answer("GetPlayerData", [this](const testing::ScriptedHttpClient::Request& r) {
      return Game(r.query.at("trace") == "1");
    });
  }
  std::string Game(bool withPaths) const {
    std::string players;
    for (const Walk& w : kWalks) {
      std::string trace;
      for (int i = 0; withPaths && i <= 4; ++i) {
        trace += std::string(i ? "," : "") + R"({"latitude":)" +
                 std::to_string(55.0 + w.north * i / 4) + R"(,"longitude":)" +
                 std::to_string(12.0 + w.east * i / 4) + "}";
      }
      players += std::string(players.empty() ? "" : ",") + R"({"id":")" + w.id +
                 R"(","playerName":")" + MenuScript::Base64Encode(w.name) +
                 R"(","latitude":55.0,"longitude":12.0,"playertype":)" + std::to_string(w.type) +
                 R"(,"colorIndex":)" + std::to_string(w.colorIndex) + R"(,"traceLength":)" +
                 std::to_string(w.metres) + R"(,"trace":[)" + trace + "]}";
    }
    return R"({"Players":[)" + players +
           R"(],"centerLatitude":55.0,"centerLongitude":12.0,"gameStarted":")" +
           const_cast<ResultsOverviewTest*>(this)->StartedAgo(600) +
           R"(","gameWinnerTeam":"outlaw"})";
  }
  void Click(const std::string& path) {
    GameObject* o = h.engine().Find(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetComponent<Button>()->onClick.Invoke();
    h.Frame();
  }
  ResultsOverview& Overview() {
    return *h.engine().Find("ResultsOverview")->GetComponent<ResultsOverview>();
  }
  // Where a point of a walk lands on the screen, in shares of the screen's width and height.
  Vec2 OnScreen(const Walk& w, float share) {
    const Vec3 world =
        client->map->GeoToWorldPosition(55.0 + w.north * share, 12.0 + w.east * share);
    const Vec3 p = Camera::Main(h.engine())->WorldToScreenPoint(world);
    const Vec2 screen = h.engine().screenSize();
    return {p.x / screen.x, p.y / screen.y};
  }
};

TEST_F(ResultsOverviewTest, TheMapButtonFramesEveryPathWithItsOwnCameraAndKeysEveryPlayer) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return backend.Count("GetPlayerData") > 1 && client->gameOver; }));
  ASSERT_TRUE(Settle());
  Camera* game = Camera::Main(h.engine());
  ASSERT_NE(game, nullptr);
  const float gameSize = game->orthographicSize;
  // The far ends are off the game map's screen.
  EXPECT_FALSE(OnScreen(kWalks[1], 1).y >= 0 && OnScreen(kWalks[1], 1).y <= 1 &&
               OnScreen(kWalks[0], 1).y >= 0 && OnScreen(kWalks[0], 1).y <= 1);

  Click("GameCanvas/GameOverPanel/CloseResultsButton");
  Camera* overview = Camera::Main(h.engine());
  ASSERT_NE(overview, nullptr);
  EXPECT_NE(overview, game);
  EXPECT_FALSE(game->gameObject().activeInHierarchy());
  for (const Walk& w : kWalks) {
    for (float share : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(std::string(w.name) + " " + std::to_string(share));
      const Vec2 at = OnScreen(w, share);
      EXPECT_GT(at.x, 0.0f);
      EXPECT_LT(at.x, 1.0f);
      // Above the key, below the view's buttons.
      EXPECT_GT(at.y, ResultsOverview::kViewBottom - 0.01f);
      EXPECT_LT(at.y, ResultsOverview::kViewTop + 0.01f);
    }
  }
  // Framed closely: the paths nearly fill the band's height or the screen's width.
  const Vec2 northWest = OnScreen(kWalks[0], 1);
  const Vec2 southEast = OnScreen(kWalks[1], 1);
  const float band = ResultsOverview::kViewTop - ResultsOverview::kViewBottom;
  EXPECT_GT(std::max(southEast.x - northWest.x, (northWest.y - southEast.y) / band), 0.8f);

  // The key: colour, name, role and distance of every player, hunters in the game's table
  // colours (blue, yellow), the Outlaw black.
  struct Row {
    const char* name;
    const char* text;
    Color color;
  };
  for (const Row& r :
       {Row{"Ann", "Ann  Bounty Hunter  1.52 km", {0, 0, 1, 1}},
        Row{"Bo", "Bo  Outlaw  2.48 km", {0, 0, 0, 1}},
        Row{"Cy", "Cy  Bounty Hunter  0.09 km", {1, 0.92156863f, 0.015686275f, 1}}}) {
    SCOPED_TRACE(r.name);
    const std::string row = std::string("GameCanvas/ResultsOverviewPanel/Key/KeyRow ") + r.name;
    EXPECT_EQ(LabelText(row + "/Text"), r.text);
    GameObject* swatch = h.engine().Find(row + "/Colour");
    ASSERT_NE(swatch, nullptr);
    const Color c = swatch->GetComponent<Image>()->color;
    EXPECT_FLOAT_EQ(c.r, r.color.r);
    EXPECT_FLOAT_EQ(c.g, r.color.g);
    EXPECT_FLOAT_EQ(c.b, r.color.b);
  }

  // One finger pans: the point under it follows it.
  const Vec2 screen = h.engine().screenSize();
  const Vec2 before = OnScreen(kWalks[2], 0);
  h.device().TouchDown(1, {500, 1200});
  h.Frame();
  h.device().TouchMove(1, {300, 1000});
  h.Frame();
  const Vec2 panned = OnScreen(kWalks[2], 0);
  EXPECT_NEAR((panned.x - before.x) * screen.x, -200, 1);
  EXPECT_NEAR((panned.y - before.y) * screen.y, -200, 1);
  h.device().TouchUp(1, {300, 1000});
  h.Frame();
  // Two fingers spread apart twice as wide: twice the zoom, round the point between them.
  const float size = overview->orthographicSize;
  h.device().TouchDown(1, {400, 1200});
  h.device().TouchDown(2, {600, 1200});
  h.Frame();
  const Vec3 middle = overview->ScreenToWorldPoint({500, 1200, 0});
  h.device().TouchMove(1, {300, 1200});
  h.device().TouchMove(2, {700, 1200});
  h.Frame();
  EXPECT_NEAR(overview->orthographicSize, size / 2, size * 0.01f);
  h.device().TouchUp(1, {300, 1200});
  h.device().TouchUp(2, {700, 1200});
  h.Frame();
  EXPECT_NEAR(overview->ScreenToWorldPoint({500, 1200, 0}).x, middle.x, 0.01f);
  EXPECT_NEAR(overview->ScreenToWorldPoint({500, 1200, 0}).y, middle.y, 0.01f);
  // The game's camera kept its zoom throughout.
  EXPECT_FLOAT_EQ(game->orthographicSize, gameSize);

  // Results: the overview gives the screen back.
  Click("GameCanvas/ResultsButton");
  EXPECT_EQ(Camera::Main(h.engine()), game);
  EXPECT_TRUE(h.engine().Find("GameCanvas/GameOverPanel")->activeInHierarchy());
  EXPECT_FALSE(h.engine().Find("GameCanvas/ResultsOverviewPanel")->activeInHierarchy());
  EXPECT_EQ(Overview().paths().size(), 3u);
}

}  // namespace
}  // namespace pursuit
