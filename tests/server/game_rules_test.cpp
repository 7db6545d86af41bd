// The rules alone, on rows made here: catches, the play area and death, bombs, the winner,
// statistics, join codes, paths, versions and the creation parameters.
#include "rules/game_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "rules/client_version.h"
#include "rules/game_parameters.h"
#include "rules/geo_distance.h"
#include "rules/id_source.h"
#include "rules/path_simplifier.h"
#include "rules/request_refused.h"

namespace pursuit {
namespace {

// Calls the rule functions directly on rows built in memory, with no store and no clock. Time
// enters as T(seconds since the start) and place as North(metres from the centre), so the cases
// read in the units of the rules. Playing and At make a valid game and player, and a test then
// changes the fields it is about. ApplyReport returns a new row, which is fed into the next call
// to play a series of reports, while DeathTime and OutcomeAt work out from the rows when something
// happened.
const UtcInstant kStart = UtcInstant(std::chrono::seconds(1'800'000'000));
UtcInstant T(double s) {
  return After(kStart, s);
}

// Metres north of the centre, as a latitude (one metre is 1/111195 degree).
double North(double metres) {
  return 47.0 + metres / 111'195.0;
}

// The cases below sit on both sides of these numbers: 59 and 60 for the head start, 899 and 900
// for the game time, 501 metres for the radius.
GameRow Playing() {
  GameRow g;
  g.id = "g";
  g.status = GameStatus::playing;
  g.startedAt = kStart;
  g.settings.headStart = 60;
  g.settings.revealTime = 30;
  g.settings.maxGameTime = 900;
  g.settings.radius = 500;
  g.settings.centerLat = 47.0;
  g.settings.centerLong = 8.0;
  return g;
}

// The role comes from the outlaw flag and not from the id, so At("hunter", ..., true) makes an
// Outlaw.
PlayerRow At(const std::string& id, double metresNorth, double reportedAt, bool outlaw = false) {
  PlayerRow p;
  p.gameId = "g";
  p.playerId = id;
  p.playerName = id == "hunter" ? "SHVudGVy" : "T3V0bGF3";
  p.isOutlaw = outlaw;
  p.latitude = North(metresNorth);
  p.longitude = 8.0;
  p.reportedAt = T(reportedAt);
  return p;
}

const RuleSettings kRules;  // catch 15 m, fresh 10 s, outside 60 s, silence 120 s

TEST(GameRulesTest, ACatchCountsForALivingHunterCloseToTheOutlawAfterTheHeadStart) {
  struct Case {
    const char* what;
    double hunterAt;    // metres north
    double askedAt;     // seconds of game
    double outlawSeen;  // when the Outlaw last reported
    bool hunterDead;
    bool found;
  };
  // The start of the hunt is inclusive (60 counts) and the end exclusive (900 does not). An Outlaw
  // last seen at 85 is 15 s old at 100, more than the 10 s allowed. The distances keep off 15
  // itself because metres pass through degrees and back.
  const Case cases[] = {
      {"close, in the hunt", 10, 100, 99, false, true},
      {"just within the catch distance", 14.9, 100, 99, false, true},
      {"just beyond it", 15.5, 100, 99, false, false},
      {"during the head start", 5, 59, 58, false, false},
      {"right at its end", 5, 60, 59, false, true},
      {"the Outlaw's position is stale", 5, 100, 85, false, false},
      {"a dead hunter", 5, 100, 99, true, false},
      {"after the game time", 5, 900, 899, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hunter reported one second before asking, so an old position can only be the Outlaw's.
    PlayerRow hunter = At("hunter", c.hunterAt, c.askedAt - 1);
    if (c.hunterDead)
      hunter.deadAt = T(30);
    const std::vector<PlayerRow> players{hunter, At("outlaw", 0, c.outlawSeen, true)};
    EXPECT_EQ(CatchCounts(Playing(), players, "hunter", T(c.askedAt), kRules), c.found);
  }
  // The Outlaw cannot catch, nor can anyone in a game with a winner.
  const std::vector<PlayerRow> players{At("hunter", 5, 99), At("outlaw", 0, 99, true)};
  // The two stand 5 m apart in mid-game, so the refusal comes from who asks and, below, from the
  // winner already set.
  EXPECT_FALSE(CatchCounts(Playing(), players, "outlaw", T(100), kRules));
  GameRow won = Playing();
  won.winnerTeam = kOutlawTeam;
  EXPECT_FALSE(CatchCounts(won, players, "hunter", T(100), kRules));
}

TEST(GameRulesTest, OutsideThePlayAreaAPlayerDiesAfterTheSetTimeUnlessBackInTime) {
  const GameRow game = Playing();
  PlayerRow p = At("hunter", 0, 0);
  // A report holds the plane x and y, then latitude and longitude. 501 m is one metre beyond the
  // radius, and the time outside counts from this report.
  p = ApplyReport(game, p, {0, 0, North(501), 8.0}, T(10), {}, kRules);
  EXPECT_TRUE(OutOfBounds(game, p));
  EXPECT_EQ(p.outOfBoundsSince, T(10));
  // Outside since 10 with 60 s allowed gives death at 70, so 69.9 is still in time.
  EXPECT_FALSE(DeathTime(game, p, T(69.9), kRules));
  EXPECT_EQ(DeathTime(game, p, T(70), kRules), T(70));  // no report needed to die of it

  PlayerRow back = ApplyReport(game, p, {0, 0, North(400), 8.0}, T(40), {}, kRules);
  // Coming back at 40 clears the mark, so a later exit would start a new count.
  EXPECT_FALSE(back.outOfBoundsSince);
  EXPECT_FALSE(DeathTime(game, back, T(100), kRules));

  // Back only after the time ran out: dead from then on, for good.
  PlayerRow late = ApplyReport(game, p, {0, 0, North(400), 8.0}, T(75), {}, kRules);
  // The report at 75 finds the limit already passed and stores the moment it ran out, 70, not the
  // time of the report.
  EXPECT_EQ(late.deadAt, T(70));
  EXPECT_EQ(DeathTime(game, late, T(500), kRules), T(70));
}

TEST(GameRulesTest, APlayerWhoseReportsStopDiesAfterTheSetSilence) {
  const GameRow game = Playing();
  const PlayerRow p = At("hunter", 0, 10);
  EXPECT_FALSE(DeathTime(game, p, T(129.9), kRules));
  // The last report at 10 plus 120 s of silence gives 130, whatever later moment is asked about.
  EXPECT_EQ(DeathTime(game, p, T(131), kRules), T(130));
  // Coming back does not undo it.
  const PlayerRow back = ApplyReport(game, p, {0, 0, North(0), 8.0}, T(200), {}, kRules);
  EXPECT_EQ(back.deadAt, T(130));
  // In the lobby nobody dies.
  GameRow lobby = game;
  lobby.status = GameStatus::lobby;
  lobby.startedAt.reset();
  EXPECT_FALSE(DeathTime(lobby, p, T(10000), kRules));
}

TEST(GameRulesTest, SpeedAndDirectionComeFromTwoReports) {
  const GameRow game = Playing();
  PlayerRow p = At("hunter", 0, 10);
  p = ApplyReport(game, p, {0, 0, North(20), 8.0}, T(20), {}, kRules);
  // 20 m in 10 s are 2 m/s.
  EXPECT_NEAR(p.speed, 2.0, 0.01);
  EXPECT_NEAR(p.direction, 0, 0.01);  // north
  EXPECT_EQ(p.speedDirCalcTime, T(20));
  // A degree of longitude shrinks with the cosine of the latitude, so 10 m east needs more degrees
  // than 10 m north. Walked in 5 s, they give 2 m/s again at a heading of 90.
  const double east = 8.0 + 10 / (111'195.0 * std::cos(47.0 * 3.14159265358979 / 180));
  p = ApplyReport(game, p, {0, 0, North(20), east}, T(25), {}, kRules);
  EXPECT_NEAR(p.direction, 90, 0.5);
  EXPECT_NEAR(p.speed, 2.0, 0.02);
  p = ApplyReport(game, p, {0, 0, North(20), east}, T(26), {}, kRules);
  EXPECT_EQ(p.speed, 0);
  EXPECT_NEAR(p.direction, 90, 0.5);  // standing still keeps the heading
}

TEST(GameRulesTest, ABombCountsDownThenKillsHuntersNearItWhileArmed) {
  ItemRow bomb;
  bomb.dueAt = T(60);
  EXPECT_EQ(StateOfBomb(bomb, T(59), kRules), BombState::notYetDue);
  EXPECT_EQ(StateOfBomb(bomb, T(60), kRules), BombState::held);
  bomb.activatedAt = T(100);
  bomb.latitude = North(0);
  bomb.longitude = 8.0;
  // Activated at 100, the bomb counts down for 45 s and is armed from 145 up to, but not
  // including, 160.
  EXPECT_EQ(StateOfBomb(bomb, T(144.9), kRules), BombState::countingDown);
  EXPECT_EQ(StateOfBomb(bomb, T(145), kRules), BombState::armed);
  EXPECT_EQ(StateOfBomb(bomb, T(160), kRules), BombState::spent);

  struct Case {
    const char* what;
    double at;
    double metres;
    bool outlaw;
    bool dies;
  };
  // The times 140, 150 and 161 fall into the three states after activation. At 0 m the distance
  // cannot be what spares the player.
  const Case cases[] = {
      {"inside the radius while armed", 150, 20, false, true},
      {"just within the radius", 150, 24.9, false, true},
      {"outside it", 150, 26, false, false},
      {"before it is armed", 140, 0, false, false},
      {"once it is spent", 161, 0, false, false},
      {"the Outlaw himself", 150, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player already stands at the place of the coming report, so the bomb is the only thing
    // that can kill him.
    const PlayerRow p = At("hunter", c.metres, c.at - 1, c.outlaw);
    const PlayerRow after =
        ApplyReport(Playing(), p, {0, 0, North(c.metres), 8.0}, T(c.at), {bomb}, kRules);
    // The bomb acts when a report is applied: ApplyReport sets deadAt on the row it returns.
    EXPECT_EQ(after.deadAt.has_value(), c.dies);
  }
}

TEST(GameRulesTest, TheWinnerIsTheFirstEndToHappen) {
  struct Case {
    const char* what;
    double hunterDies;  // < 0: alive
    double outlawDies;
    double askedAt;
    const char* team;  // nullptr: still running
    double endsAt;
  };
  // When both are dead the earlier death decides. The end is the moment it happened: a hunter who
  // died at 300 ends the game at 300 though the question comes at 400.
  const Case cases[] = {
      {"running", -1, -1, 500, nullptr, 0},
      {"game time over", -1, -1, 900, kOutlawTeam, 900},
      {"the only hunter dead", 300, -1, 400, kOutlawTeam, 300},
      {"the Outlaw dead", -1, 200, 400, kBountyHunterTeam, 200},
      {"the Outlaw died first", 300, 200, 400, kBountyHunterTeam, 200},
      {"the hunter died first", 200, 300, 400, kOutlawTeam, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both reported at the moment of asking, so silence kills nobody and the deaths are those of
    // the table.
    PlayerRow hunter = At("hunter", 0, c.askedAt);
    PlayerRow outlaw = At("outlaw", 0, c.askedAt, true);
    if (c.hunterDies >= 0)
      hunter.deadAt = T(c.hunterDies);
    if (c.outlawDies >= 0)
      outlaw.deadAt = T(c.outlawDies);
    const auto outcome = OutcomeAt(Playing(), {hunter, outlaw}, T(c.askedAt), kRules);
    ASSERT_EQ(outcome.has_value(), c.team != nullptr);
    if (outcome) {
      EXPECT_EQ(outcome->team, c.team);
      EXPECT_EQ(outcome->at, T(c.endsAt));
    }
  }
  // One of two hunters dead: the game goes on.
  PlayerRow dead = At("hunter", 0, 400);
  dead.deadAt = T(100);
  PlayerRow other = At("other", 0, 400);
  // The Outlaw wins by deaths only when no hunter is left alive.
  EXPECT_FALSE(OutcomeAt(Playing(), {dead, other, At("outlaw", 0, 400, true)}, T(400), kRules));
}

TEST(GameRulesTest, StatisticsOfAGameFollowTheRoleAndTheWinningTeam) {
  GameRow game = Playing();
  game.winnerTeam = kBountyHunterTeam;
  PlayerRow hunter = At("hunter", 0, 0);
  hunter.traceLength = 1234.5;
  // The row covers a single game, so its counts are 0 or 1, and the distance is the player's
  // traceLength.
  const StatsRow h = StatsOfGame(game, hunter);
  EXPECT_EQ(h.playedBountyHunter, 1);
  EXPECT_EQ(h.wonBountyHunter, 1);
  EXPECT_EQ(h.playedOutlaw + h.wonOutlaw, 0);
  EXPECT_EQ(h.metersTraveled, 1234.5);
  const StatsRow o = StatsOfGame(game, At("outlaw", 0, 0, true));
  EXPECT_EQ(o.playedOutlaw, 1);
  EXPECT_EQ(o.wonOutlaw, 0);
  game.winnerTeam = kOutlawTeam;
  // The same rows with the other winning team: what was won turns over, while the role stays.
  EXPECT_EQ(StatsOfGame(game, At("outlaw", 0, 0, true)).wonOutlaw, 1);
  EXPECT_EQ(StatsOfGame(game, hunter).wonBountyHunter, 0);
}

TEST(GameRulesTest, ColourIndexesAreTheLowestFreeOfEight) {
  std::vector<PlayerRow> players;
  for (int i = 0; i < 8; ++i) {
    // With colours 0 to i-1 taken, the next free one is i.
    ASSERT_EQ(FreeColorIndex(players), i);
    players.push_back(At("p" + std::to_string(i), 0, 0));
    players.back().colorIndex = i;
  }
  EXPECT_FALSE(FreeColorIndex(players));
  players.erase(players.begin() + 3);  // one left the lobby
  // The gap at 3 is filled first, although the list now has seven players.
  EXPECT_EQ(FreeColorIndex(players), 3);
}

TEST(GameRulesTest, JoinCodesAreShortAndAvoidLookAlikes) {
  IdSource ids(7);
  std::set<std::string> codes;
  for (int i = 0; i < 2000; ++i) {
    const std::string code = ids.NewJoinCode();
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(code.find_first_of("01ILO"), std::string::npos) << code;
    // 23 letters and 8 digits are left, which makes 31 characters.
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHJKMNPQRSTUVWXYZ23456789"), std::string::npos);
    codes.insert(code);
  }
  // Five places of 31 characters give about 28.6 million codes, so 2000 even draws should hardly
  // repeat; the limit leaves room for a few that do.
  EXPECT_GT(codes.size(), 1990u);
  const std::string id = ids.NewUuid();
  EXPECT_EQ(id.size(), 36u);
  // Position 14 of the text form holds the UUID version.
  EXPECT_EQ(id[14], '4');
}

TEST(GameRulesTest, PathsAreSimplifiedWithinTheToleranceAndMeasuredInFull) {
  std::vector<TracePoint> straight;
  for (int i = 0; i <= 100; ++i)
    straight.push_back({0, 0, North(i), 8.0, T(i)});
  // Points on one line shrink to its two ends.
  EXPECT_EQ(SimplifyPath(straight, 3).size(), 2u);
  // 101 points one metre apart make 100 steps.
  EXPECT_NEAR(PathLength(straight), 100, 0.01);

  // A corner 50 m out stays; a wiggle of 2 m goes with a 3 m tolerance, stays with 1 m.
  std::vector<TracePoint> corner = straight;
  // At this latitude 1/76'000 degree of longitude is about one metre, so the path turns east for
  // 50 m.
  for (int i = 1; i <= 50; ++i)
    corner.push_back({0, 0, North(100), 8.0 + i / 76'000.0, T(100 + i)});
  // Start, corner and end.
  EXPECT_EQ(SimplifyPath(corner, 3).size(), 3u);
  std::vector<TracePoint> wiggle = straight;
  // One point in the middle is moved about 2 m sideways.
  wiggle[50].longitude = 8.0 + 2 / 76'000.0;
  EXPECT_EQ(SimplifyPath(wiggle, 3).size(), 2u);
  const auto kept = SimplifyPath(wiggle, 1);
  EXPECT_GT(kept.size(), 2u);
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                          [](const TracePoint& p) { return p.longitude != 8.0; }));
  EXPECT_EQ(SimplifyPath({}, 3).size(), 0u);
}

TEST(GameRulesTest, VersionsCompareAsDottedNumbers) {
  // The parts compare as numbers: 03 equals 3, and 10 is above 9. Missing parts count as zero, so
  // 1 is below 1.0.1.
  EXPECT_FALSE(VersionBelow("1.03", "1.03"));
  EXPECT_FALSE(VersionBelow("1.3", "1.03"));
  EXPECT_TRUE(VersionBelow("1.02", "1.03"));
  EXPECT_FALSE(VersionBelow("1.10", "1.9"));
  EXPECT_TRUE(VersionBelow("1", "1.0.1"));
  EXPECT_FALSE(VersionBelow("2", "1.99"));
  // Text that is not a dotted number is refused with an exception and not ranked as old or new.
  for (const char* bad : {"", "1..2", "1.", "v1", "1.0-beta", "1234567890"})
    EXPECT_THROW(VersionBelow(bad, "1.03"), RequestRefused) << bad;
}

// A complete set that passes the check. The order matters too, since the stored map is expected to
// begin with the first key set here.
StringMap Defaults() {
  StringMap m;
  const char* const pairs[][2] = {
      {"paramRevealTime", "60"},   {"paramMaxGameTime", "900"},  {"paramGameRadius", "500"},
      {"paramMaxPlayers", "8"},    {"paramGameMode", "Default"}, {"paramHeadStart", "120"},
      {"paramCenterLat", "47.5"},  {"paramCenterLong", "8.25"},  {"paramCenterX", "-1399762"},
      {"paramCenterY", "3845813"}, {"paramCreatedBy", "Rm94"}};
  for (const auto& [k, v] : pairs)
    m.Set(k, v);
  return m;
}

TEST(GameRulesTest, CreationParametersAreCheckedAndStoredWithADecimalPoint) {
  StringMap comma = Defaults();
  // A decimal comma is taken and stored as a point: 79,8 becomes 79.8.
  comma.Set("paramMaxGameTime", "79,8");
  comma.Set("paramGameRadius", "500,4");
  const GameParameters p = CheckGameParameters(comma);
  EXPECT_EQ(*p.stored.Find("paramMaxGameTime"), "79.8");
  EXPECT_EQ(*p.stored.Find("paramGameRadius"), "500");  // the game scene reads a whole number
  EXPECT_EQ(p.settings.maxGameTime, 79.8);
  EXPECT_EQ(p.settings.centerY, 3845813);
  EXPECT_EQ(p.createdByName, "Rm94");
  // The order of insertion is kept; sorted by name, paramCenterLat would come first.
  EXPECT_EQ(p.stored.begin()->first, "paramRevealTime");

  struct Bad {
    const char* key;
    const char* value;  // nullptr: left out
  };
  // The rows cover values out of range, text that is no finite number, two commas in one number, a
  // missing key and a key that is not known.
  const Bad bad[] = {{"paramRevealTime", "0"},          {"paramRevealTime", "ten"},
                     {"paramMaxGameTime", "inf"},       {"paramMaxGameTime", "1e9"},
                     {"paramGameRadius", "-5"},         {"paramMaxPlayers", "9"},
                     {"paramHeadStart", "1,2,3"},       {"paramCenterLat", "91"},
                     {"paramCenterLong", "-180.5"},     {"paramCenterX", "NaN"},
                     {"paramCreatedBy", "not base64!"}, {"paramGameMode", ""},
                     {"paramCreatedBy", nullptr},       {"paramUnknown", "1"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::string(b.key) + "=" + (b.value ? b.value : "(none)"));
    // Starting from the good set leaves the key of the row as the only reason for a refusal.
    StringMap m = Defaults();
    if (b.value)
      m.Set(b.key, b.value);
    else
      m.Erase(b.key);
    EXPECT_THROW(CheckGameParameters(m), RequestRefused);
  }
}

}  // namespace
}  // namespace pursuit
