// One whole game on a hunter's client, against a loopback backend whose answers change as the
// game goes on: head start, reveals, the boundary, a bomb, a ping, a catch, the end and the
// way back to the menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/ping_controller.h"
#include "display/ping_manager.h"
#include "game/item_controller.h"
#include "game/player_controller.h"
#include "game_scene_fixture.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/line_renderer.h"
#include "platform/map_view.h"

namespace pursuit {
namespace {

using testing::GameSceneFixture;

constexpr const char* kBomb = "6f1c2a9e-0b7d-4c55-9e1a-3d2b4c5e6f70";

// The tests change state, call Publish, let PlayUntil run frames and then read markers, labels and
// recorded requests. LoadGame has to come first, as PlayUntil, pings, Marker and Click use objects
// of the loaded scene.
class GameScenarioTest : public GameSceneFixture {
 protected:
  struct State {
    float outlawLatitude = 55.0f;
    int outOfBounds = 0;
    std::string winnerTeam;
    std::string winnerPlayer;
  };

  // One player of the answer. The name goes out in Base64, and traceLength is sent whether or not
  // the trace is. A trace has five points, each 0.0001 degrees north of the last; the end screen's
  // check of five positions per line counts on that.
  static std::string PlayerJson(const std::string& id, const std::string& name, int type, float lat,
                                int colorIndex, int outOfBounds, bool withTrace,
                                float traceLength) {
    std::string trace = "[]";
    if (withTrace) {
      trace = "[";
      for (int i = 0; i < 5; ++i)
        trace += std::string(i ? "," : "") + R"({"latitude":)" +
                 std::to_string(lat + 0.0001f * static_cast<float>(i)) + R"(,"longitude":12.0})";
      trace += "]";
    }
    return R"({"id":")" + id + R"(","playerName":")" + MenuScript::Base64Encode(name) +
           R"(","latitude":)" + std::to_string(lat) + R"(,"longitude":12.0,"playertype":)" +
           std::to_string(type) + R"(,"colorIndex":)" + std::to_string(colorIndex) +
           R"(,"outOfBounds":)" + std::to_string(outOfBounds) + R"(,"speed":1,"direction":45,)" +
           R"("traceLength":)" + std::to_string(traceLength) + R"(,"trace":)" + trace + "}";
  }
  // The order of the players matters: the end screen's names, distances and path lines are checked
  // in this order, so lines[1] is the Outlaw's. The lengths 1500 and 2300 come out there as 1.50
  // km and 2.30 km.
  std::string GameJson(bool withTrace) const {
    return R"({"Players":[)" +
           PlayerJson(kMe, "Me", 0, 55.001f, 1, state.outOfBounds, withTrace, 1500) + "," +
           PlayerJson("outlaw-1", "Outlaw", 1, state.outlawLatitude, 0, 0, withTrace, 2300) + "," +
           PlayerJson("hunter-2", "Ann", 0, 54.999f, 2, 0, withTrace, 0) +
           R"(],"centerLatitude":55.0,"centerLongitude":12.0,"gameStarted":")" + started +
           R"(","gameWinnerTeam":")" + state.winnerTeam + R"(","gameWinnerPlayer":")" +
           state.winnerPlayer + R"("})";
  }
  // The backend's view of the game as it stands now.
  void Publish() {
    // The JSON is built at this moment, so a change of state reaches the client only after another
    // Publish. The second answer, with the paths, is for the request target that ends in trace=1.
    backend.Answer("GetPlayerData", GameJson(false));
    backend.Answer("/api/GetPlayerData?gameId=game-1&trace=1", GameJson(true));
  }

  double Elapsed() const {
    return std::chrono::duration<double>(h.clock().UtcNow() - startInstant).count();
  }
  // Plays on in frames of a quarter second until the game clock reaches E, each frame's
  // answers in before the next; `each` runs after every frame.
  void PlayUntil(double E, const std::function<void()>& each = {}) {
    while (Elapsed() < E) {
      // The frame itself moves the clock by 1/60 s, so the advance is that much short of a quarter
      // second. Frames run while waiting for answers add their own time, so a step can be longer
      // than 0.25 s.
      h.clock().Advance(0.25 - 1.0 / 60);
      h.Frame();
      // Both counts have to reach zero, as the ping manager runs its requests apart from the
      // controller. A failed assertion leaves only this method, not the test that called it.
      ASSERT_TRUE(RunUntil(
          [&] { return client->RunningTaskCount() == 0 && pings().RunningTaskCount() == 0; }));
      if (each)
        each();
    }
  }
  PingManager& pings() const {
    return *h.engine().Find("PingManager")->GetComponent<PingManager>();
  }
  PlayerController* Marker(const std::string& id) const {
    for (PlayerController* m : client->players) {
      if (m->id == id)
        return m;
    }
    return nullptr;
  }
  void Click(const std::string& button) {
    h.engine().Find(button)->GetComponent<Button>()->onClick.Invoke();
  }

  State state;
  // The same start in two forms: the instant for Elapsed and the text for the answers. Both have
  // to be set before the first Publish.
  UtcInstant startInstant;
  std::string started;
};

// One clock runs through all the steps, so each PlayUntil time builds on those before it: the bomb
// is activated near 107 s and the ping comes after 162 s.
TEST_F(GameScenarioTest, AHuntersWholeGame) {
  backend.Answer("GetParameters",
                 R"({"paramHeadStart":"60","paramRevealTime":"30","paramMaxGameTime":"900",)"
                 R"("paramGameRadius":"500"})");
  backend.Answer("GetItems", "[]");
  backend.Answer("GetPings", "[]");
  Session::Of(h.engine()).players = {{2, "hunter-2", MenuScript::Base64Encode("Ann"), 0}};
  Session::Of(h.engine()).playerColors = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};
  h.device().SetFix({0, 55.001f, 12.0f});
  h.device().Start();
  // Cut to whole seconds so that the instant and its text agree even if the text holds no
  // fraction. Elapsed can therefore begin a little above zero.
  startInstant = std::chrono::time_point_cast<std::chrono::seconds>(h.clock().UtcNow());
  started = FormatGameClock(startInstant);
  Publish();
  LoadGame();
  MapView& map = *h.engine().Find("Map")->GetComponent<MapView>();

  // Head start: the message, the countdown, and no sight of the Outlaw.
  PlayUntil(5, [&] {
    state.outlawLatitude += 0.0001f;
    Publish();
  });
  EXPECT_EQ(LabelText("newsText"),
            "Bounty Hunters stand still while Outlaw moves during head start");
  EXPECT_EQ(LabelText("CountdownDescription"), "Outlaw's Head Start Countdown");
  EXPECT_EQ(LabelText("CountdownTimer"), "55s");
  ASSERT_NE(Marker("outlaw-1"), nullptr);
  // Still the default position: the marker exists, but no place has been given to it. Its colour
  // is black, although index 0 is red in the session's list.
  EXPECT_EQ(Marker("outlaw-1")->targetPosition, (Vec2{}));
  EXPECT_EQ(Marker("outlaw-1")->GetColor(), (Color{0, 0, 0, 1}));
  EXPECT_EQ(Marker("hunter-2")->GetColor(), client->playerColors[2]);

  // The hunt: the Outlaw's marker jumps once per reveal period and holds in between.
  std::vector<double> jumps;
  Vec2 shown = Marker("outlaw-1")->targetPosition;
  PlayUntil(100, [&] {
    // Since the latitude changes with every frame, each reveal yields a new target; with a
    // standing Outlaw a later reveal would leave no entry in jumps.
    state.outlawLatitude += 0.0001f;
    Publish();
    const Vec2 now = Marker("outlaw-1")->targetPosition;
    if (!(now == shown))
      jumps.push_back(Elapsed());
    shown = now;
  });
  // With a head start of 60 s and a period of 30 s the next reveal would be at 120 s, past the 100
  // s played. The tolerance leaves room for the answer that brings the position.
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_NEAR(jumps[0], 60, 1.1);
  EXPECT_NEAR(jumps[1], 90, 1.1);
  EXPECT_EQ(LabelText("CountdownDescription"), "Outlaw's Reveal Countdown");
  EXPECT_FLOAT_EQ(Marker(kMe)->targetPosition.y, map.GeoToWorldPosition(55.001f, 12).y);

  // Out of bounds: a warning, a vibration per answer and a blinking border.
  state.outOfBounds = 1;
  Publish();
  const int vibrationsBefore = h.device().vibrations();
  const std::size_t pollsBefore = backend.Count("GetPlayerData");
  std::vector<float> greens;
  PlayUntil(104, [&] { greens.push_back(client->borderSprite->color.g); });
  // PlayUntil waits for the answers, so the requests counted here have all been answered;
  // comparing with them keeps the check free of the polling interval.
  const auto answers = static_cast<int>(backend.Count("GetPlayerData") - pollsBefore);
  EXPECT_EQ(h.device().vibrations() - vibrationsBefore, answers);
  EXPECT_EQ(LabelText("newsText"), "You are out of game radius!");
  EXPECT_NE(std::find(greens.begin(), greens.end(), 1.0f), greens.end());
  EXPECT_NE(std::find(greens.begin(), greens.end(), 0.0f), greens.end());
  // Back in bounds before the bomb: further warnings would vibrate too and spoil the count of
  // exactly one below.
  state.outOfBounds = 0;
  Publish();

  // A bomb: held (button and vibration), activated, counting down, spinning, gone.
  const int beforeBomb = h.device().vibrations();
  backend.Answer("GetItems", std::string(R"([{"itemId":")") + kBomb +
                                 R"(","itemType":0,"ownerId":"hunter-1","activated":0}])");
  PlayUntil(107);
  EXPECT_TRUE(h.engine().Find("itemButton")->activeSelf());
  EXPECT_EQ(h.device().vibrations() - beforeBomb, 1);
  EXPECT_EQ(LabelText("itemButton/ItemCounter"), "1");
  Click("itemButton");
  ASSERT_TRUE(RunUntil([&] { return backend.Count("ActivateItem") == 1; }));
  const std::string activation = backend.Requests("ActivateItem").front();
  // rfind from position 0 tests for a prefix. What follows x= is left open, while the item's id
  // and the phone's fix are compared exactly.
  EXPECT_EQ(
      activation.rfind(
          std::string("/api/ActivateItem?itemId=") + kBomb + "&latitude=55.001&longitude=12&x=", 0),
      0u)
      << activation;
  const std::string activatedAt = FormatIsoDateTime(h.clock().UtcNow());
  backend.Answer("GetItems", std::string(R"([{"itemId":")") + kBomb +
                                 R"(","itemType":0,"ownerId":"hunter-1","activated":1,)" +
                                 R"("activateTime":")" + activatedAt +
                                 R"(","latitude":55.0,"longitude":12.0}])");
  PlayUntil(108.5);
  ASSERT_EQ(client->items.size(), 1u);
  EXPECT_FALSE(h.engine().Find("itemButton")->activeSelf());
  std::vector<std::string> countdown;
  // Activated near 107 s, the bomb ends its count near 152 s; playing to 160 s leaves time for the
  // empty label. Only changes of the text are kept.
  PlayUntil(160, [&] {
    const std::string t = client->items.front()->nameLabel->text;
    if (countdown.empty() || countdown.back() != t)
      countdown.push_back(t);
  });
  // Whole seconds down to 1, then nothing; the first may be a little under 45, as the marker
  // appears with the item answer after the activation.
  ASSERT_GE(countdown.size(), 3u);
  EXPECT_EQ(countdown.back(), "");
  EXPECT_LE(std::stoi(countdown.front()), 45);
  EXPECT_GE(std::stoi(countdown.front()), 40);
  // The last entry is empty and std::stoi would throw on it, so the loop stops one short.
  for (std::size_t i = 1; i + 1 < countdown.size(); ++i)
    EXPECT_EQ(std::stoi(countdown[i]), std::stoi(countdown[i - 1]) - 1);
  // Down to 1, or to 0 where a frame falls on the 45th second itself; then nothing.
  EXPECT_LE(std::stoi(countdown[countdown.size() - 2]), 1);
  EXPECT_GE(std::stoi(countdown[countdown.size() - 2]), 0);
  const float turned = client->items.front()->transform().localRotation;
  // A single frame, because PlayUntil may run several and each would add its own turn of 3
  // degrees.
  h.Frame();
  EXPECT_FLOAT_EQ(client->items.front()->transform().localRotation - turned, 3);
  backend.Answer("GetItems", "[]");
  PlayUntil(162);
  EXPECT_TRUE(client->items.empty());
  EXPECT_TRUE(h.engine().Find("MapWorld")->GetComponentsInChildren<ItemController>().empty());

  // A ping from another hunter, shown once, in its sender's lobby colour, for 15 s.
  backend.Answer("GetPings", R"([{"Id":"hunter-2","pingId":"11111111-2222-3333-4444-555555555555",)"
                             R"("pingType":1,"x":3.5,"y":-2}])");
  PlayUntil(163);
  auto markers = [&] { return pings().gameObject().GetComponentsInChildren<PingController>(); };
  ASSERT_EQ(markers().size(), 1u);
  EXPECT_EQ(markers()[0]->GetColor(), Session::Of(h.engine()).playerColors[2]);
  // Shown between 162 and 163 s, the marker lives until 177 to 178 s, so it is still there at 177
  // and gone at 179.
  PlayUntil(177);
  EXPECT_EQ(markers().size(), 1u);
  PlayUntil(179);
  EXPECT_TRUE(markers().empty());
  // The entry outlives the marker: the backend still answers with the same ping, and it must not
  // appear a second time.
  EXPECT_EQ(pings().spawnedPings.size(), 1u);

  // A catch attempt.
  backend.Answer("TryCatch", R"({"found":true})");
  Click("CatchButton");
  ASSERT_TRUE(RunUntil([&] { return LabelText("newsText") == "Found a hider!"; }));
  EXPECT_EQ(backend.Requests("TryCatch").front(), "/api/TryCatch?id=hunter-1&gameId=game-1");

  // The winner: the game ends, the paths are asked for once and drawn with the distances.
  state.winnerTeam = "bountyHunters";
  state.winnerPlayer = MenuScript::Base64Encode("Me");
  Publish();
  PlayUntil(185);
  EXPECT_TRUE(client->gameOver);
  const auto polls = backend.Requests("GetPlayerData");
  EXPECT_EQ(std::count(polls.begin(), polls.end(), "/api/GetPlayerData?gameId=game-1&trace=1"), 1);
  EXPECT_EQ(LabelText("WinnerTeamTxt"), "Game won by\nBounty Hunters");
  EXPECT_EQ(LabelText("WinConditionTxt"), "Outlaw caught by\nMe");
  EXPECT_EQ(LabelText("newsText"), "Bounty Hunters won! Found by Me");
  EXPECT_EQ(LabelText("PlayerDistanceLeft"), "Me\nOutlaw\nAnn\n");
  EXPECT_EQ(LabelText("PlayerDistanceRight"), "1.50 km\n2.30 km\n0.00 km\n");
  const auto lines = h.engine().Find("MapWorld")->GetComponentsInChildren<LineRenderer>();
  ASSERT_EQ(lines.size(), 3u);
  for (const LineRenderer* line : lines)
    EXPECT_EQ(line->positions.size(), 5u);
  EXPECT_EQ(lines[1]->startColor, (Color{0, 0, 0, 1}));
  EXPECT_TRUE(h.engine().Find("GameOverPanel")->activeSelf());
  EXPECT_TRUE(h.engine().Find("ResultsButton")->activeSelf());

  // Back to the menu: the button clears what another choice on the end screen would set.
  Session::Of(h.engine()).gameCreatorIsRestarting = true;
  Session::Of(h.engine()).autoJoinNewGame = "K3Y";
  Click("MenuButton");
  // Waits until the game scene is gone too; from then on client points to a destroyed controller
  // and must not be used.
  ASSERT_TRUE(RunUntil([&] {
    return h.engine().scenes().GetSceneByName(kMenuScene) &&
           !h.engine().scenes().GetSceneByName(kGameScene);
  }));
  EXPECT_FALSE(Session::Of(h.engine()).gameCreatorIsRestarting);
  EXPECT_EQ(Session::Of(h.engine()).autoJoinNewGame, "");
}

TEST_F(GameScenarioTest, TheOutlawSeesEveryoneLiveAndNoPings) {
  // Replaces the hunter's id set in SetUp and has to precede LoadGame. To this phone kMe is then
  // just another player.
  Session::Of(h.engine()).ID = "outlaw-1";
  backend.Answer("GetParameters",
                 R"({"paramHeadStart":"60","paramRevealTime":"30","paramMaxGameTime":"900",)"
                 R"("paramGameRadius":"500"})");
  backend.Answer("GetItems", "[]");
  backend.Answer("GetPings", R"([{"Id":"hunter-2","pingId":"11111111-2222-3333-4444-555555555555",)"
                             R"("pingType":1,"x":3.5,"y":-2}])");
  // Started 100 s ago, the game is past its 60 s head start at once. The four seconds played lie
  // between the reveals at 90 and 120 s, so positions seen now are live ones.
  startInstant = std::chrono::time_point_cast<std::chrono::seconds>(h.clock().UtcNow()) -
                 std::chrono::seconds(100);
  started = FormatGameClock(startInstant);
  Publish();
  LoadGame();
  PlayUntil(104);
  EXPECT_EQ(LabelText("newsText"), "");
  EXPECT_TRUE(pings().gameObject().GetComponentsInChildren<PingController>().empty());
  EXPECT_TRUE(pings().spawnedPings.empty());
  // Pings were asked for, so the empty lists above mean that they were ignored, not that none
  // came.
  EXPECT_GE(backend.Count("GetPings"), 3u);
  // Every answer moves the hunters' markers on the Outlaw's screen.
  MapView& map = *h.engine().Find("Map")->GetComponent<MapView>();
  EXPECT_FLOAT_EQ(Marker(kMe)->targetPosition.y, map.GeoToWorldPosition(55.001f, 12).y);
  EXPECT_FLOAT_EQ(Marker("outlaw-1")->targetPosition.y, map.GeoToWorldPosition(55.0f, 12).y);
}

}  // namespace
}  // namespace pursuit
