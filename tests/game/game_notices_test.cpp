// The game scene's notices on the headless engine: the role, a lost connection, a lost
// position, the page kept open and coming back.
#include <gtest/gtest.h>

#include <string>

#include "game/connection_notice.h"
#include "game/keep_open_notice.h"
#include "game/position_notice.h"
#include "game/role_notice.h"
#include "game_scene_fixture.h"

namespace pursuit {
namespace {

using testing::GameSceneFixture;

// Ends in a slash because Shown() appends the bare object name to it.
constexpr const char* kNotices = "GameCanvas/Notices/";

// The scripted backend has both its answers before any test calls LoadGame(), so a test that needs
// another player, period or device state sets it between SetUp() and LoadGame().
class GameNoticesTest : public GameSceneFixture {
 protected:
  void SetUp() override {
    GameSceneFixture::SetUp();
    backend.Answer("GetParameters", kParameters);
    Players(R"({"id":"hunter-1","playertype":0},{"id":"outlaw-1","playertype":1})");
  }
  // Every game-state answer from now on lists these players.
  void Players(const std::string& players) {
    // The start time is worked out when Players() is called and then stays fixed in the answer. At
    // 30 s into the 120 s head start of kParameters the game is still in that phase; a second call
    // in the middle of a test moves the start forward again.
    backend.Answer("GetPlayerData", R"({"Players":[)" + players +
                                        R"(],"centerLatitude":55.0,"centerLongitude":12.0,)"
                                        R"("gameStarted":")" +
                                        StartedAgo(30) + R"("})");
  }
  // The notice's text while it is shown, "" while it is hidden.
  std::string Shown(const std::string& name) const {
    // A missing object gives a text of its own, since "" would let a renamed or unbuilt notice
    // pass for a hidden one. activeInHierarchy() also counts a notice as hidden when only a parent
    // is switched off.
    GameObject* box = h.engine().Find(kNotices + name);
    if (!box)
      return "<missing " + name + ">";
    return box->activeInHierarchy() ? LabelText(kNotices + name) : "";
  }
  // Real seconds pass in one frame, then a frame of the usual length.
  void Pass(double seconds) {
    h.clock().Advance(seconds);
    h.Frame();
  }
};

struct RoleCase {
  const char* me;
  const char* role;
};

class RoleNoticeTest : public GameNoticesTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(RoleNoticeTest, TheRoleShowsLargeOnceAndSmallAllGame) {
  // Replaces the ID the fixture's SetUp() chose, and has to come before the scene loads. "watcher"
  // is in neither entry of the players' list, so that case expects no role at all.
  Session::Of(h.engine()).ID = GetParam().me;
  LoadGame();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shown("RoleText"), GetParam().role);
  EXPECT_EQ(Shown("RoleIntroText"), GetParam().role);
  // Half a second past the intro's time, so that the large text must be gone while the small one
  // stays.
  Pass(RoleNotice::kIntroSeconds + 0.5);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shown("RoleText"), GetParam().role);
  EXPECT_EQ(Shown("RoleIntroText"), "");
}

INSTANTIATE_TEST_SUITE_P(Roles, RoleNoticeTest,
                         ::testing::Values(RoleCase{"hunter-1", "You are a Bounty Hunter"},
                                           RoleCase{"outlaw-1", "You are the Outlaw"},
                                           RoleCase{"watcher", ""}));

struct ConnectionCase {
  double interval;
  int lostAfter;
};

class ConnectionNoticeTest : public GameNoticesTest,
                             public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(ConnectionNoticeTest, AConnectionLostForThreePeriodsShowsItsAgeUntilTheNextAnswer) {
  const ConnectionCase c = GetParam();
  // The period goes into the config the scene is built from and, through the adjust callback, into
  // the controller itself before its first frame.
  config.intervals.ClientScript = c.interval;
  LoadGame([&](ClientScript& s) { s.interval = static_cast<float>(c.interval); });
  ASSERT_TRUE(Settle());
  // Held only after Settle(), so the game has had a good answer and there is an age to count from.
  backend.Hold("GetPlayerData");
  // The two passes straddle the limit: with a period of 1 s they reach about 4.8 s and then 5.2 s
  // around the limit of 5 s, and the age reads as a whole 5. Twenty more seconds make it 25.
  Pass(c.lostAfter - 0.2);
  EXPECT_EQ(Shown("ConnectionText"), "");
  Pass(0.4);
  EXPECT_EQ(Shown("ConnectionText"), "Connection lost, retrying");
  EXPECT_EQ(Shown("PositionAgeText"),
            "Positions on the map are " + std::to_string(c.lostAfter) + " s old");
  Pass(20);
  EXPECT_EQ(Shown("PositionAgeText"),
            "Positions on the map are " + std::to_string(c.lostAfter + 20) + " s old");
  backend.Release("GetPlayerData");
  // The released answer needs some frames to arrive, so the test runs until the notice goes
  // instead of counting frames.
  ASSERT_TRUE(RunUntil([&] { return Shown("ConnectionText").empty(); }));
  EXPECT_EQ(Shown("PositionAgeText"), "");
}

// At least 5 s, else three periods.
INSTANTIATE_TEST_SUITE_P(Periods, ConnectionNoticeTest,
                         ::testing::Values(ConnectionCase{1, 5}, ConnectionCase{3, 9}));

TEST_F(GameNoticesTest, ALostPositionIsShownAndClearsWhenFixesComeBack) {
  // The first number is the fix's timestamp, followed by latitude and longitude.
  h.device().SetFix({1, 55.0f, 12.0f});
  h.device().Start();
  LoadGame();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shown("PositionText"), "");
  // The same fix for a minute: the marker would freeze where it was.
  Pass(PositionNotice::kStaleSeconds + 5);
  // The text is written out rather than built from kStaleSeconds: 65 s reads as 1 min 5 s, so a
  // change to that constant must be made here too.
  EXPECT_EQ(Shown("PositionText"), "No new position for 1 min 5 s: others see you where you were");
  // Both the timestamp and the place are new, and a single frame is enough to clear the notice.
  h.device().SetFix({70, 55.001f, 12.0f});
  h.Frame();
  EXPECT_EQ(Shown("PositionText"), "");
  // Location switched off or refused in the middle of the game.
  h.device().SetLocationOff();
  h.Frame();
  EXPECT_EQ(Shown("PositionText"), PositionNotice::kOffText);
  h.device().SetFix({80, 55.002f, 12.0f});
  h.Frame();
  EXPECT_EQ(Shown("PositionText"), "");
}

TEST_F(GameNoticesTest, KeepThePageOpenSaysWhenTheScreenCannotStayOnAndHowLongItWasAway) {
  LoadGame();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shown("KeepOpenText"), KeepOpenNotice::kKeepOpenText);
  EXPECT_EQ(Shown("WakeLockText"), "");
  // The refusal starts with the scene already running, so the notice has to follow the device from
  // frame to frame and not just its state at loading.
  h.device().SetKeepScreenOnRefused(true);
  h.Frame();
  EXPECT_EQ(Shown("WakeLockText"), KeepOpenNotice::kNoWakeText);
  h.device().SetKeepScreenOnRefused(false);
  Pass(KeepOpenNotice::kShowSeconds + 1);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shown("KeepOpenText"), "");
  EXPECT_EQ(Shown("WakeLockText"), "");

  struct Case {
    double away;
    bool diesMeanwhile;
    const char* shown;
  };
  const std::string dead = std::string("\n") + KeepOpenNotice::kDeadText;
  // 0.8 s is too short an absence to mention, 45 s is given in seconds alone, and 180 s becomes 3
  // min 0 s with the zero kept. The case with the death comes last because its players' answer
  // stays in force afterwards.
  for (const Case& c : {Case{0.8, false, ""}, Case{45, false, "This page was away for 45 s"},
                        Case{180, true, "This page was away for 3 min 0 s"}}) {
    SCOPED_TRACE(c.away);
    h.device().ShowAgainAfter(c.away);
    h.Frame();
    // Checked one frame after the return, before the answer with the death is set up, so the text
    // can only hold the time away.
    EXPECT_EQ(Shown("AwayText"), c.shown);
    if (c.diesMeanwhile)
      Players(R"({"id":"hunter-1","playertype":0,"isDead":1},{"id":"outlaw-1","playertype":1})");
    ASSERT_TRUE(RunUntil([&] { return backend.Count("GetPlayerData") > 0; }));
    backend.ClearRequests();
    Pass(1);
    ASSERT_TRUE(Settle());
    // The line about the death joins the same notice once an answer has brought isDead, after a
    // line break.
    EXPECT_EQ(Shown("AwayText"), c.shown + std::string(c.diesMeanwhile ? dead : ""));
    // Lets the notice run out, so that the next case starts from a hidden one.
    Pass(KeepOpenNotice::kShowSeconds + 1);
    EXPECT_EQ(Shown("AwayText"), "");
  }
}

}  // namespace
}  // namespace pursuit
