// The kept answers of the polls on a real store of each kind, with a clock the test moves:
// every poll of a game gets the same bytes until a write changes the game, and each rule that
// depends on the time changes the answer at its instant, not a microsecond later or earlier.
#include "rules/polled_answers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_harness.h"
#include "protocol/wire_encoder.h"
#include "rules/request_refused.h"
#include "store_kinds.h"
#include "test_game.h"

namespace pursuit {
namespace {

using testing::kAnn;  // the Outlaw
using testing::kBob;
using testing::kCid;
using testing::kDan;
using testing::North;
using testing::Params;
using testing::StoreKind;

constexpr auto kTick = std::chrono::microseconds(1);

class PolledAnswersTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // A game of four started at `start`, Ann the Outlaw.
  void Start() {
    service = std::make_unique<GameService>(
        *store, rules, [this] { return now; }, ids);
    polled = std::make_unique<PolledAnswers>(*service);
    const auto created = service->CreateNewGame(kAnn, Params(), "198.51.100.7");
    game = *created.gameId;
    for (const auto& id : {kAnn, kBob, kCid, kDan})
      ASSERT_EQ(service->JoinGame(*created.gameKey, id, "QW5u").result, JoinResult::Joined);
    service->SetOutlaw(game, kAnn);
    service->StartGame(game, kAnn);
  }
  void At(double secondsAfterStart) {
    now = start + std::chrono::microseconds(std::llround(secondsAfterStart * 1e6));
  }
  void Report(const std::string& player, double metresNorth) {
    service->ReportPosition(game, player, {0, 0, North(metresNorth), 8.0});
  }
  // The answer of `poll` a microsecond before `seconds` after the start is still `kept`; the
  // one at `seconds` is returned.
  template <class Poll>
  PolledAnswers::Bytes Across(double seconds, const PolledAnswers::Bytes& kept, Poll poll) {
    At(seconds);
    now -= kTick;
    EXPECT_EQ(poll(), kept) << "a microsecond before " << seconds << " s";
    now += kTick;
    return poll();
  }
  int Dead(const PolledAnswers::Bytes& bytes, const std::string& player) {
    const auto doc = nlohmann::json::parse(*bytes);
    for (const auto& p : doc.at("Players"))
      if (p.at("id") == player)
        return p.at("isDead").get<int>();
    ADD_FAILURE() << "no player " << player << " in " << *bytes;
    return -1;
  }
  std::size_t Count(const PolledAnswers::Bytes& bytes) {
    return nlohmann::json::parse(*bytes).size();
  }

  testing::TempDir dir;
  std::unique_ptr<Store> store = GetParam().open(dir.path());
  RuleSettings rules;
  IdSource ids{42};
  const UtcInstant start = UtcInstant(std::chrono::seconds(1'800'000'000));
  UtcInstant now = start;
  std::unique_ptr<GameService> service;
  std::unique_ptr<PolledAnswers> polled;
  std::string game;
};

TEST_P(PolledAnswersTest, EveryPollSharesTheBytesUntilAWriteChangesTheGame) {
  Start();
  At(1);
  Report(kBob, 0);
  const auto state = polled->PlayerData(game);
  const auto items = polled->Items(game);
  const auto pings = polled->Pings(game);
  At(2);
  EXPECT_EQ(polled->PlayerData(game), state);
  EXPECT_EQ(polled->Items(game), items);
  EXPECT_EQ(polled->Pings(game), pings);
  // What the service answers is what the kept bytes say.
  EXPECT_EQ(nlohmann::json::parse(*state),
            nlohmann::json::parse(EncodeAnswer(service->GetPlayerData(game, false))));

  Report(kBob, 10);
  const auto moved = polled->PlayerData(game);
  EXPECT_NE(moved, state);
  EXPECT_NE(*moved, *state);
  service->SetPing(game, kBob, 1, 5, 6);
  EXPECT_EQ(Count(polled->Pings(game)), 1u);

  try {
    polled->PlayerData("e0000000-0000-4000-8000-000000000005");
    ADD_FAILURE() << "an unknown game was answered";
  } catch (const RequestRefused& r) {
    EXPECT_EQ(r.status(), 404);
  }
}

TEST_P(PolledAnswersTest, EachTimeRuleChangesTheAnswerExactlyAtItsInstant) {
  Start();
  At(1);
  for (const auto& id : {kAnn, kBob, kCid, kDan})
    Report(id, 0);
  At(10);
  Report(kCid, 1000);  // outside from 10 s: dead at 10 + deathAfterOutside = 70
  At(20);
  Report(kAnn, 0);  // Ann and Dan silent from 20: dead at 140; Bob from 1: dead at 121
  Report(kDan, 0);
  service->SetPing(game, kBob, 1, 5, 6);  // listed until 20 + pingLifetime = 35

  const auto noBomb = polled->Items(game);
  EXPECT_EQ(Count(noBomb), 0u);

  // A ping goes after its lifetime.
  At(35);
  const auto ping = polled->Pings(game);
  EXPECT_EQ(Count(ping), 1u);
  now += kTick;
  EXPECT_EQ(Count(polled->Pings(game)), 0u);

  // The first bomb comes at the end of the head start (60 s).
  const auto bomb = Across(60, noBomb, [&] { return polled->Items(game); });
  ASSERT_EQ(Count(bomb), 1u);

  // An activated bomb is listed until it is spent (62 + 45 s counting down + 15 s armed).
  const std::string bombId = nlohmann::json::parse(*bomb).at(0).at("itemId");
  At(62);
  service->ActivateItem(bombId, {0, 0, 47.1, 8.0});  // far from everyone
  const auto counting = polled->Items(game);
  ASSERT_EQ(Count(counting), 1u);

  // Time outside, then silence.
  const auto allAlive = polled->PlayerData(game);
  EXPECT_EQ(Dead(allAlive, kCid), 0);
  const auto cidDead = Across(70, allAlive, [&] { return polled->PlayerData(game); });
  EXPECT_EQ(Dead(cidDead, kCid), 1);
  EXPECT_EQ(Dead(cidDead, kBob), 0);
  const auto bobDead = Across(121, cidDead, [&] { return polled->PlayerData(game); });
  EXPECT_EQ(Dead(bobDead, kBob), 1);
  EXPECT_EQ(Dead(bobDead, kDan), 0);

  EXPECT_EQ(Count(Across(122, counting, [&] { return polled->Items(game); })), 0u);
}

TEST_P(PolledAnswersTest, TheGameEndsAtItsLength) {
  rules.silentAfter = 5000;  // nobody dies before the end
  Start();
  At(1);
  const auto playing = polled->PlayerData(game);
  EXPECT_EQ(nlohmann::json::parse(*playing).at("gameWinnerTeam"), "");
  EXPECT_EQ(nlohmann::json::parse(*Across(900, playing, [&] { return polled->PlayerData(game); }))
                .at("gameWinnerTeam"),
            "outlaw");
}

INSTANTIATE_TEST_SUITE_P(Stores, PolledAnswersTest, ::testing::ValuesIn(testing::StoreKinds()),
                         testing::StoreKindName);

}  // namespace
}  // namespace pursuit
