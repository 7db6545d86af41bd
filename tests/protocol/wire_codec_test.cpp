// The JSON rules of the protocol, on every record kind: matching, nulls, kinds, empty bodies,
// and the two POST bodies.
#include "protocol/wire_codec.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

// One complete answer through all levels: the record, its list of players, and a path inside a
// player. The rule tables further down then vary single members.
TEST(WireCodecTest, DecodesAGameStateWithPlayersAndPaths) {
  const auto d = DecodeAnswer<GameData>(R"({
    "Players": [{"id": "p1", "playerName": "QW5uYQ==", "x": 1.5, "y": -2, "longitude": 11.96343,
                 "latitude": 55.0057, "trace": [{"x": 1, "y": 2, "longitude": 3.5,
                 "latitude": 4.25, "time": "t"}], "traceLength": 1500, "created": "c",
                 "playertype": 1, "outOfBounds": 1, "outOfBoundsSince": null, "direction": 90.5,
                 "speed": 0, "colorIndex": 7, "isDead": 0,
                 "speedDirCalcTime": "2026-12-18T20:35:23.5Z", "speedDirX": 0.25,
                 "speedDirY": 0.5}],
    "centerX": 10, "centerY": 20, "centerLatitude": 55.1, "centerLongitude": 12.2,
    "gameStarted": "12/18/2026 8:35:23 PM", "gameWinnerTeam": "outlaw",
    "gameWinnerPlayer": ""})");
  ASSERT_TRUE(d.ok) << d.error;
  // Two separate optionals: the value is empty for a null body, and Players is empty for a null
  // list. Both must be set before the test reads through them.
  ASSERT_TRUE(d.value && d.value->Players);
  const Player& p = d.value->Players->at(0);
  EXPECT_EQ(p.id, "p1");
  // Exact comparison is right here: the decoded number and the literal with its f suffix must both
  // be the float nearest to 55.0057.
  EXPECT_EQ(p.latitude, 55.0057f);
  EXPECT_EQ(p.playertype, PlayerType::outlaw);
  EXPECT_EQ(p.colorIndex, 7);
  // A null text reads as absent, which differs from the empty gameWinnerPlayer below, sent as ""
  // and therefore present.
  EXPECT_FALSE(p.outOfBoundsSince);
  ASSERT_TRUE(p.trace && p.trace->size() == 1);
  EXPECT_EQ(p.trace->at(0).latitude, 4.25f);
  // A fraction is written with six digits, so .5 becomes .500000; a whole second is written
  // without a fraction, as another test here shows.
  EXPECT_EQ(FormatIsoDateTime(p.speedDirCalcTime), "2026-12-18T20:35:23.500000Z");
  EXPECT_EQ(d.value->centerLongitude, 12.2f);
  EXPECT_EQ(d.value->gameWinnerTeam, "outlaw");
  EXPECT_EQ(d.value->gameWinnerPlayer, "");
}

// Each row: an answer body for GameData, whether it decodes, and a check of the result.
struct GameDataCase {
  const char* name;
  const char* body;
  bool ok;
  // Takes the optional and not the record, because a body such as "null" decodes successfully to
  // no record. Rows that must fail pass nullptr.
  std::function<void(const std::optional<GameData>&)> check;
};

TEST(WireCodecTest, FollowsTheMatchingAndNullRules) {
  // Returns a reference into the decoded record, so it must not outlive it. It needs a row that
  // has a record with at least one player.
  auto firstPlayer = [](const std::optional<GameData>& g) -> const Player& {
    return g->Players->at(0);
  };
  // Members are applied in the order they arrive and matched to fields without regard to letter
  // case, so the last one wins: 1 for centerLatitude, then 2 for CENTERLATITUDE, leaves 2. Null is
  // allowed for texts and lists but fails for numbers, enumerations and date-times. The range rows
  // sit just past their type: 2147483648 is one more than the largest 32-bit integer, and 1e39
  // exceeds the largest float, about 3.4e38.
  const GameDataCase cases[] = {
      {"a member in other letter case fills its field", R"({"centerlatitude": 5})", true,
       [](auto& g) { EXPECT_EQ(g->centerLatitude, 5.0f); }},
      {"the exact name wins over a case variant only by coming later",
       R"({"centerLatitude": 1, "CENTERLATITUDE": 2})", true,
       [](auto& g) { EXPECT_EQ(g->centerLatitude, 2.0f); }},
      {"the later of two equal members wins", R"({"centerX": 1, "centerY": 7, "centerX": 3})", true,
       [](auto& g) {
         // centerX takes 1 and then 3; the 7 read in between belongs to centerY and must survive
         // the second write.
         EXPECT_EQ(g->centerX, 3.0f);
         EXPECT_EQ(g->centerY, 7.0f);
       }},
      {"unknown members are skipped, nested ones too",
       R"({"Players": [{"id": "a", "score": {"x": [1, {"y": 2}]}, "isDead": 1}], "extra": []})",
       true,
       [&](auto& g) {
         EXPECT_EQ(firstPlayer(g).id, "a");
         // isDead comes after the nested unknown member, so a skip that stopped too early or too
         // late would lose it.
         EXPECT_EQ(firstPlayer(g).isDead, 1);
       }},
      {"missing members keep their initial values", R"({"Players": [{}]})", true,
       [&](auto& g) {
         const Player& p = firstPlayer(g);
         EXPECT_FALSE(p.id);
         EXPECT_EQ(p.x, 0.0f);
         ASSERT_TRUE(p.trace);  // a path not sent is empty, not absent
         EXPECT_TRUE(p.trace->empty());
         EXPECT_EQ(p.speedDirCalcTime, kEarliestDateTime);
         EXPECT_FALSE(g->gameWinnerTeam);
       }},
      {"null strings and lists become absent",
       R"({"Players": [{"playerName": null, "trace": null}], "gameWinnerTeam": null})", true,
       [&](auto& g) {
         EXPECT_FALSE(firstPlayer(g).playerName);
         // An explicit null makes the path absent, while a path that isn't sent stays an empty
         // list, as in the row before.
         EXPECT_FALSE(firstPlayer(g).trace);
         EXPECT_FALSE(g->gameWinnerTeam);
       }},
      {"a null list of players is absent", R"({"Players": null})", true,
       [](auto& g) { EXPECT_FALSE(g->Players); }},
      {"a float field takes the nearest 32-bit value", R"({"centerX": 0.1})", true,
       [](auto& g) { EXPECT_EQ(g->centerX, 0.1f); }},
      {"a null body is no record", "null", true, [](auto& g) { EXPECT_FALSE(g); }},
      {"an empty body is no record", "", true, [](auto& g) { EXPECT_FALSE(g); }},
      {"a blank body is no record", " \r\n", true, [](auto& g) { EXPECT_FALSE(g); }},
      {"a null integer fails the whole answer", R"({"Players": [{"isDead": null}]})", false,
       nullptr},
      {"a null float fails", R"({"centerX": null})", false, nullptr},
      {"a null enumeration fails", R"({"Players": [{"playertype": null}]})", false, nullptr},
      {"a null date-time fails", R"({"Players": [{"speedDirCalcTime": null}]})", false, nullptr},
      {"a string for a number fails", R"({"centerX": "1"})", false, nullptr},
      {"a fraction for an integer fails", R"({"Players": [{"colorIndex": 1.5}]})", false, nullptr},
      {"an integer beyond 32 bits fails", R"({"Players": [{"colorIndex": 2147483648}]})", false,
       nullptr},
      {"a number beyond the float range fails", R"({"centerX": 1e39})", false, nullptr},
      {"a number for a string fails", R"({"gameStarted": 5})", false, nullptr},
      {"an object for a list fails", R"({"Players": {}})", false, nullptr},
      {"a null inside a list of records fails", R"({"Players": [null]})", false, nullptr},
      {"a bad date-time fails", R"({"Players": [{"speedDirCalcTime": "yesterday"}]})", false,
       nullptr},
      {"an array for a record fails", "[]", false, nullptr},
      {"a text for a record fails", "\"x\"", false, nullptr},
      {"an HTML page fails", "<html><body>Error</body></html>", false, nullptr},
      {"trailing text fails", R"({} {})", false, nullptr},
      {"a cut answer fails", R"({"Players": [{"id": "a")", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = DecodeAnswer<GameData>(c.body);
    EXPECT_EQ(d.ok, c.ok) << d.error;
    if (c.ok && c.check)
      c.check(d.value);
    // A failed answer hands out no half-filled record, even if members before the fault had been
    // read, and it has a text saying why.
    if (!c.ok) {
      EXPECT_FALSE(d.value);
      EXPECT_FALSE(d.error.empty());
    }
  }
}

// The time of a path point is a string the client keeps as sent, whatever it holds.
TEST(WireCodecTest, APathPointKeepsItsTimeAsSentOrAbsent) {
  const std::string longTime(1'000'000, 't');
  // The point holds bare members, which the loop wraps in one player with one path point. The
  // escape row gives std::string its length, 10 bytes, because construction from the literal alone
  // would stop at the NUL: five plain characters, two bytes for the accented letter, then the
  // newline, the NUL and "d".
  const struct Case {
    const char* name;
    std::string point;  // the members of the one path point
    bool ok;
    std::optional<std::string> time;  // absent when std::nullopt
  } cases[] = {
      {"no member: absent", R"("x": 1)", true, std::nullopt},
      {"null: absent", R"("time": null)", true, std::nullopt},
      {"a string", R"("time": "2026-12-18T20:35:23.1234567Z")", true,
       "2026-12-18T20:35:23.1234567Z"},
      {"an empty string is present", R"("time": "")", true, ""},
      {"a very long string is kept whole", R"("time": ")" + longTime + "\"", true, longTime},
      {"escapes are decoded, a NUL byte too", R"("time": "a\"b\\c\u00e9\n\u0000d")", true,
       std::string("a\"b\\c\xc3\xa9\n\0d", 10)},
      {"the later member wins over a null", R"("time": null, "time": "b")", true, "b"},
      {"a later null makes it absent", R"("time": "a", "time": null)", true, std::nullopt},
      {"a member in other letter case fills it", R"("time": "a", "TIME": "c")", true, "c"},
      {"a number fails", R"("time": 5)", false, std::nullopt},
      {"a boolean fails", R"("time": true)", false, std::nullopt},
      {"an object fails", R"("time": {})", false, std::nullopt},
      {"an array fails", R"("time": ["a"])", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = DecodeAnswer<GameData>(R"({"Players": [{"trace": [{)" + c.point + "}]}]}");
    // Asserted, not expected: with a wrong result, the code below would read through an empty
    // value.
    ASSERT_EQ(d.ok, c.ok) << d.error;
    if (!c.ok) {
      EXPECT_FALSE(d.value);
      continue;
    }
    const OptionalText& time = d.value->Players->at(0).trace->at(0).time;
    ASSERT_EQ(time.has_value(), c.time.has_value());
    if (c.time) {
      EXPECT_EQ(time, *c.time);
      // The length is compared as well, so a text cut at its NUL byte or a long one cut short
      // shows up by its size.
      EXPECT_EQ((*time).size(), c.time->size());
    }
  }

  // Each point keeps its own time while the list grows.
  std::string path;
  for (int i = 0; i < 1000; ++i)
    path += std::string(i ? "," : "") + R"({"time": "t)" + std::to_string(i) + "\"}";
  const auto d = DecodeAnswer<GameData>(R"({"Players": [{"trace": [)" + path + "]}]}");
  ASSERT_TRUE(d.ok) << d.error;
  const std::vector<TimeLocation>& trace = *d.value->Players->at(0).trace;
  ASSERT_EQ(trace.size(), 1000u);
  // Samples ten points, 0, 111 and so on up to 999, which takes in the first and the last of the
  // 1000.
  for (int i = 0; i < 1000; i += 111)
    EXPECT_EQ(trace[static_cast<std::size_t>(i)].time, "t" + std::to_string(i));
}

TEST(WireCodecTest, ReadsUuidsDateTimesAndEnumerations) {
  const auto items = DecodeAnswer<std::vector<ItemResponse>>(
      R"([{"itemId": "0F8FAD5B-D9CB-469F-A165-70867728950E", "activateTime":
            "2026-12-18T21:35:23+01:00", "activated": 1, "ownerId": "me"},
          {"itemId": "00000000-0000-0000-0000-000000000001"}])");
  ASSERT_TRUE(items.ok) << items.error;
  ASSERT_EQ(items.value->size(), 2u);
  // Upper-case hex digits are accepted, and the text form is lower case, so ids must be compared
  // as values or in this form.
  EXPECT_EQ(items.value->at(0).itemId.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  // The offset is applied on reading: 21:35:23 at +01:00 is 20:35:23 in UTC.
  EXPECT_EQ(FormatIsoDateTime(items.value->at(0).activateTime), "2026-12-18T20:35:23Z");
  EXPECT_EQ(items.value->at(1).activateTime, kEarliestDateTime);

  // A UUID needs its dashes, and unlike a text it has no absent state, so null fails the answer.
  for (const char* bad : {R"([{"itemId": "0f8fad5bd9cb469fa16570867728950e"}])",
                          R"([{"itemId": null}])", R"([{"itemId": 5}])"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(DecodeAnswer<std::vector<ItemResponse>>(bad).ok);
  }

  const auto join = DecodeAnswer<GameJoinResponse>(R"({"gameId": "g", "result": 2})");
  ASSERT_TRUE(join.ok);
  EXPECT_EQ(join.value->result, JoinResult::Spectate);
  // Enumerations travel as numbers: 2 above gives Spectate, while a name in quotes is refused.
  EXPECT_FALSE(DecodeAnswer<GameJoinResponse>(R"({"result": "Joined"})").ok);
  // There is no conversion between numbers and booleans, so 1 doesn't stand for true.
  EXPECT_FALSE(DecodeAnswer<VersionResponse>(R"({"forceUpdate": 1})").ok);
  EXPECT_FALSE(DecodeAnswer<VersionResponse>(R"({"forceUpdate": null})").ok);
  EXPECT_TRUE(DecodeAnswer<VersionResponse>(R"({"forceUpdate": true})").value->forceUpdate);
}

TEST(WireCodecTest, ReadsStringMapsWithNumbersAsTheirText) {
  const auto d = DecodeAnswer<StringMap>(
      R"({"paramRevealTime": "60", "paramGameRadius": 300, "paramCenterLat": 55.00570,
          "paramHeadStart": "1", "paramHeadStart": "2", "gone": "x", "gone": null})");
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(*d.value->Find("paramRevealTime"), "60");
  EXPECT_EQ(*d.value->Find("paramGameRadius"), "300");
  // The number keeps the characters it was sent with, trailing zero included. Going through a
  // float or double and back would have given 55.0057.
  EXPECT_EQ(*d.value->Find("paramCenterLat"), "55.00570");
  EXPECT_EQ(*d.value->Find("paramHeadStart"), "2");
  // In a map, null means no entry, and it also removes the value "x" that the same key was given
  // earlier.
  EXPECT_FALSE(d.value->Contains("gone"));
  EXPECT_FALSE(d.value->Contains("paramrevealtime"));  // map keys match exactly
  EXPECT_FALSE(DecodeAnswer<StringMap>(R"({"a": true})").ok);
  EXPECT_FALSE(DecodeAnswer<StringMap>(R"({"a": {}})").ok);
}

TEST(WireCodecTest, ReadsBareTextAndListAnswers) {
  EXPECT_EQ(DecodeAnswer<std::string>("\"1\"").value, "1");
  // A bare text answer must be a JSON string. The tolerance for numbers belongs to the values of a
  // StringMap and doesn't apply here.
  EXPECT_FALSE(DecodeAnswer<std::string>("1").ok);
  EXPECT_FALSE(DecodeAnswer<std::string>("null").value);

  const auto pings = DecodeAnswer<std::vector<Ping>>(
      R"([{"Id": "p", "id": "q", "pingId": "0f8fad5b-d9cb-469f-a165-70867728950e",
           "pingType": 2, "created": "2026-01-02T03:04:05", "x": 1, "y": 2}])");
  ASSERT_TRUE(pings.ok) << pings.error;
  EXPECT_EQ(pings.value->at(0).Id, "q");  // "id" lands on Id too, and comes later
  // A date-time sent without a zone is taken as UTC.
  EXPECT_EQ(FormatIsoDateTime(pings.value->at(0).created), "2026-01-02T03:04:05Z");
  // An empty list is a value of its own; the null answer on the next line gives no value at all.
  EXPECT_TRUE(DecodeAnswer<std::vector<Ping>>("[]").value->empty());
  EXPECT_FALSE(DecodeAnswer<std::vector<Ping>>("null").value);

  const auto nearby = DecodeAnswer<NearbyGamesResponse>(
      R"({"games": [{"gameStatus": 0, "gameKey": "K", "created": "3/7/2024 4:05:09 PM",
                     "dist": 12.345678901}]})");
  ASSERT_TRUE(nearby.ok);
  // The field is a double: stored as a float, 12.345678901 would lose its last digits and this
  // comparison would fail.
  EXPECT_EQ(nearby.value->games->at(0).dist, 12.345678901);
  const auto players = DecodeAnswer<PlayersInGameResponse>(
      R"({"playerIds": [{"colorIndex": 3, "playerId": "a", "isOutlaw": 1}]})");
  ASSERT_TRUE(players.ok);
  EXPECT_EQ(players.value->playerIds->at(0).isOutlaw, 1);
  const auto stats = DecodeAnswer<StatsResponse>(R"({"wonBounterHunter": 4, "metersTraveled": 1})");
  EXPECT_EQ(stats.value->wonBounterHunter, 4);
}

// Joins n copies with commas and adds no brackets: "{}" three times gives {},{},{}. With n of zero
// the result is empty, so the caller can put it into a list as it is.
std::string Repeat(const std::string& element, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += (i ? "," : "") + element;
  return out;
}

// Past a limit the elements are skipped, whatever they hold, and the answer says how many; a
// limit that is not reached leaves no warning.
TEST(WireCodecTest, ListsPastTheirLimitAreSkippedWithOneWarning) {
  // Filled by position, in the order players, items, pings, path points, parameters; the cases
  // below rely on these numbers.
  const AnswerLimits limits{2, 3, 1, 60, 2};
  // The third player has a null integer, which would fail the answer if it were decoded. It lies
  // past the limit of 2, so it is skipped unread and the answer stays good.
  const auto game = DecodeAnswer<GameData>(
      R"({"Players": [{"id": "a"}, {"id": "b"}, {"id": "c", "isDead": null}, {"id": "d"}]})",
      limits);
  ASSERT_TRUE(game.ok) << game.error;
  ASSERT_EQ(game.value->Players->size(), 2u);
  EXPECT_EQ(game.value->Players->at(1).id, "b");
  EXPECT_EQ(game.warning, "2 players past the first 2 ignored (limits.players)");

  // The lobby's playerIds is another list in another record, yet the same players limit governs
  // it: 5 sent, 2 kept, 3 reported.
  const auto lobby = DecodeAnswer<PlayersInGameResponse>(
      "{\"playerIds\": [" + Repeat(R"({"playerId": "p"})", 5) + "]}", limits);
  EXPECT_EQ(lobby.value->playerIds->size(), 2u);
  EXPECT_EQ(lobby.warning, "3 players past the first 2 ignored (limits.players)");

  // Exactly at the limit, 3 of 3, so nothing is dropped and the warning stays empty.
  const auto items =
      DecodeAnswer<std::vector<ItemResponse>>("[" + Repeat(R"({"itemType": 0})", 3) + "]", limits);
  EXPECT_EQ(items.value->size(), 3u);
  EXPECT_EQ(items.warning, "");

  const auto pings =
      DecodeAnswer<std::vector<Ping>>("[" + Repeat(R"({"pingType": 1})", 4) + "]", limits);
  EXPECT_EQ(pings.value->size(), 1u);
  EXPECT_EQ(pings.warning, "3 pings past the first 1 ignored (limits.pings)");

  // The path points of all players share one limit.
  const std::string path = R"({"trace": [)" + Repeat(R"({"latitude": 1})", 50) + "]}";
  // Two paths of 50 points against a total of 60: the first player keeps all 50, the second gets
  // the remaining 10, and 40 are reported. A count kept per player would have let all 100 through.
  const auto paths = DecodeAnswer<GameData>("{\"Players\": [" + path + "," + path + "]}", limits);
  EXPECT_EQ(paths.value->Players->at(0).trace->size(), 50u);
  EXPECT_EQ(paths.value->Players->at(1).trace->size(), 10u);
  EXPECT_EQ(paths.warning, "40 path points past the first 60 ignored (limits.pathPoints)");

  // Past the key limit a key already read still takes its new value.
  const auto map =
      DecodeAnswer<StringMap>(R"({"a": "1", "b": 2, "c": "3", "a": "4", "d": null})", limits);
  // "a" and "b" fill the limit of 2 and "c" is ignored. The second "a" adds no key and so replaces
  // "1" with "4", and the null "d" counts for nothing, which leaves 1 in the warning.
  ASSERT_TRUE(map.ok) << map.error;
  EXPECT_EQ(map.value->size(), 2u);
  EXPECT_EQ(*map.value->Find("a"), "4");
  EXPECT_EQ(*map.value->Find("b"), "2");
  EXPECT_EQ(map.warning, "1 parameters past the first 2 ignored (limits.parameters)");
}

// Long runs of brackets, braces, commas and literals without a string or number between them
// make the decoder start the tokenizer anew where it stopped; what is decoded is the same.
TEST(WireCodecTest, LongRunsWithoutAValueDecodeTheSame) {
  // Every limit is above the longest list below, so no element is dropped and the counts show the
  // decoding alone.
  const AnswerLimits wide{100'000, 100'000, 100'000, 100'000, 100'000};
  const std::string empties = Repeat("{}", 20'000);  // about 40 kB with the commas
  const struct Case {
    std::string body;
    std::size_t players, firstTrace;
    float centerX;
  } cases[] = {
      // Stopped after an element, the list still open: later members still land.
      {"{\"Players\": [" + empties + R"(, {"id": "last"}], "centerX": 3})", 20'001, 0, 3},
      // Inside a path of a player, two lists and two records open.
      {R"({"Players": [{"id": "a", "trace": [)" + empties + R"(], "traceLength": 2}, {}]})", 2,
       20'000, 0},
      // In a skipped member: arrays of arrays and literals, no record built.
      {R"({"extra": [)" + Repeat("[[],null,true]", 10'000) + R"(], "centerX": 5})", 0, 0, 5},
      // Stopped right as an object opened: a run of opened arrays first.
      {R"({"extra": )" + std::string(60, '[') + Repeat("[]", 5'000) + std::string(60, ']') +
           R"(, "Players": [{"id": "b"}]})",
       1, 0, 0},
  };
  for (const Case& c : cases) {
    const auto d = DecodeAnswer<GameData>(c.body, wide);
    ASSERT_TRUE(d.ok) << d.error;
    // Two rows expect no players: in the one with only skipped members the list is never sent, and
    // an absent list counts as 0 here.
    const std::size_t players = d.value->Players ? d.value->Players->size() : 0;
    EXPECT_EQ(players, c.players);
    EXPECT_EQ(d.value->centerX, c.centerX);
    // Only the first row has this count. The named player follows all the empty ones, so finding
    // it last shows that the list went on in the right place.
    if (c.players == 20'001) {
      EXPECT_EQ(d.value->Players->back().id, "last");
    }
    if (c.firstTrace) {
      EXPECT_EQ(d.value->Players->at(0).trace->size(), c.firstTrace);
      // traceLength follows the long path inside the same player, so the decoder must have
      // returned to that record after the list closed.
      EXPECT_EQ(d.value->Players->at(0).traceLength, 2);
      // The second player is {}, and it must not have inherited "a" from the first.
      EXPECT_EQ(d.value->Players->at(1).id, std::nullopt);
    }
  }
  // A fault past a new start still fails the answer.
  for (const std::string& bad :
       {"{\"Players\": [" + empties + ", ]}", "{\"Players\": [" + empties + "]",
        "{\"Players\": [" + empties + "]} x"}) {
    // The three faults are a comma with nothing after it, an object never closed, and text after
    // the end. All come after the long run, so a decoder that forgot its open lists and records
    // would miss them.
    const auto d = DecodeAnswer<GameData>(bad, wide);
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.value);
  }
}

TEST(WireCodecTest, DeepNestingFailsTheAnswerAndLongValuesAreQuotedShort) {
  const std::string deep(kMaxAnswerDepth, '[');
  // The first body opens one object and 64 arrays, 65 levels. The second is also cut off, but it
  // passes the limit before its end is reached, so both give the depth error and not a syntax
  // error.
  for (const std::string& body : {R"({"extra": )" + deep + std::string(kMaxAnswerDepth, ']') + "}",
                                  R"({"Players": [{"score": )" + deep}) {
    const auto d = DecodeAnswer<GameData>(body);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, "the answer nests deeper than 64 levels");
  }
  // 62 arrays inside the one object make 63 levels, which is within the limit, even in a member
  // that is skipped.
  const std::string nested =
      std::string(kMaxAnswerDepth - 2, '[') + std::string(kMaxAnswerDepth - 2, ']');
  EXPECT_TRUE(DecodeAnswer<GameData>(R"({"extra": )" + nested + "}").ok);

  const std::string id(1'000'000, 'z');
  const auto d = DecodeAnswer<std::vector<ItemResponse>>(R"([{"itemId": ")" + id + "\"}]");
  EXPECT_FALSE(d.ok);
  // Only the first 40 bytes of the million are quoted, followed by an ellipsis, so a huge value
  // can't make a huge message.
  EXPECT_EQ(d.error, "\"" + std::string(40, 'z') + "…\" is not a UUID");
}

// What an error quotes of the answer reaches the log and the console as text: a value is cut
// between characters, and the library's own message is mended where it quotes half of one.
TEST(WireCodecTest, ErrorTextsQuoteWholeCharactersOnly) {
  // 30 letters of two bytes each: 60 bytes, well over the 40 that an error quotes. The "a" put
  // before them shifts every letter by one byte, so that byte 40 falls inside one.
  std::string accents;
  for (int i = 0; i < 30; ++i)
    accents += "\u00e9";
  std::string kept;  // "a" and 19 of them: 39 bytes, the 20th would end past byte 40
  for (int i = 0; i < 19; ++i)
    kept += "\u00e9";
  struct Case {
    const char* name;
    std::string error;
    std::string expected;
  };
  // In the second row 39 letters leave room for one byte, and a four-byte character would end at
  // byte 43, so it is dropped whole. In the third the parser stops after the first byte of a
  // two-byte letter and quotes that half, which must come out as U+FFFD.
  const Case cases[] = {
      {"a ping id cut in a character",
       DecodeAnswer<std::vector<Ping>>(R"([{"pingId": "a)" + accents + "\"}]").error,
       "\"a" + kept + "\u2026\" is not a UUID"},
      {"a cut id of four-byte characters",
       DecodeAnswer<std::vector<ItemResponse>>(R"([{"itemId": ")" + std::string(39, 'z') +
                                               "\U0001F600\U0001F600\"}]")
           .error,
       "\"" + std::string(39, 'z') + "\u2026\" is not a UUID"},
      {"a text answer that is no JSON",
       DecodeAnswer<VersionResponse>("\u041e\u0448\u0438\u0431\u043a\u0430").error,
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '\uFFFD'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, c.expected);
  }
}

TEST(WireCodecTest, TheParameterMapKeepsItsOrderThroughManyRemovals) {
  StringMap map;
  // Inserts k0 to k99 in number order, which is the order the map has to keep.
  for (int i = 0; i < 100; ++i)
    map.Set("k" + std::to_string(i), std::to_string(i));
  for (int i = 0; i < 100; i += 2)
    map.Erase("k" + std::to_string(i));  // compacts on the way
  map.Set("k0", "again");                // a removed key comes back at the end
  map.Set("k1", "one");                  // a kept key keeps its place
  std::string order;
  for (const auto& [key, value] : map)
    order += key + "=" + value + " ";
  std::string expected;
  // The odd keys remain in their old order; only k1 has a new value, and the k0 set again is added
  // behind them in the comparison.
  for (int i = 1; i < 100; i += 2)
    expected += "k" + std::to_string(i) + "=" + (i == 1 ? "one" : std::to_string(i)) + " ";
  EXPECT_EQ(order, expected + "k0=again ");
  // 100 keys less the 50 even ones, plus k0 once more.
  EXPECT_EQ(map.size(), 51u);
  // All the removed keys stood before k99, so its look-up must still be right after the entries
  // have moved together.
  EXPECT_EQ(*map.Find("k99"), "99");
  EXPECT_FALSE(map.Contains("k2"));
  // Built by insertion alone, with no removals, so equality must depend on the entries and not on
  // how the map came to hold them.
  StringMap same;
  for (const auto& [key, value] : map)
    same.Set(key, value);
  EXPECT_EQ(same, map);
  same.Set("k3", "changed");
  EXPECT_FALSE(same == map);
}

TEST(WireCodecTest, ReadsTheBodyAsUtf8ReplacingBadBytes) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one. The stray byte becomes one U+FFFD and the answer still decodes.
  const auto d = DecodeAnswer<StringClass>(
      "{\"gameKey\": \"a\xff"
      "b\"}");
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.value->gameKey,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(WireCodecTest, WritesThePostBodiesCompactInOrder) {
  // The member names are written in this fixed order and with these capitals, without spaces.
  EXPECT_EQ(EncodeBody(JoinGameSend{"id-1", "0", "QW5uYQ=="}),
            R"({"PlayerID":"id-1","Type":"0","PlayerName":"QW5uYQ=="})");
  StringMap params;
  params.Set("paramRevealTime", "60");
  params.Set("paramGameMode", "Default");
  params.Set("paramRevealTime", "90");  // keeps its place
  params.Set("paramCreatedBy", "QQ==");
  // Setting paramRevealTime again changed its value to 90 but not its place, so it is still
  // written first.
  EXPECT_EQ(EncodeBody(params),
            R"({"paramRevealTime":"90","paramGameMode":"Default","paramCreatedBy":"QQ=="})");
  EXPECT_EQ(EncodeBody(JoinGameSend{"q\"b\\s\n\x01", "1", "é"}),
            "{\"PlayerID\":\"q\\\"b\\\\s\\n\\u0001\",\"Type\":\"1\",\"PlayerName\":\"é\"}");
}

TEST(WireCodecTest, WritesTheTextFormOfAnAnswer) {
  EXPECT_EQ(AnswerText(std::optional<TryCatchResponse>(TryCatchResponse{true})),
            R"({"found":true})");
  // A bare text is given as it is, without the quotes JSON would put around it; an absent answer
  // below is written as null.
  EXPECT_EQ(AnswerText(std::optional<std::string>("2")), "2");
  EXPECT_EQ(AnswerText(std::optional<VersionResponse>()), "null");
  // Only x is sent, so the rest shows the initial values as text: null for an absent string, the
  // all-zero UUID, the earliest date-time, and floats with a decimal point where integers have
  // none.
  const auto d = DecodeAnswer<std::vector<Ping>>(R"([{"x": 1.5}])");
  EXPECT_EQ(AnswerText(d.value),
            R"([{"Id":null,"pingId":"00000000-0000-0000-0000-000000000000","pingType":0,)"
            R"("created":"0001-01-01T00:00:00Z","x":1.5,"y":0.0}])");
  // Three states of a point's time must stay apart in the text: a value with its quote escaped, an
  // empty string as "", and an absent one as null.
  const auto g = DecodeAnswer<GameData>(
      R"({"Players": [{"trace": [{"time": "t\"1"}, {"time": ""}, {"x": 2}]}]})");
  const std::string text = AnswerText(g.value);
  // Searched for, not compared whole, since the players' other members are written around the
  // path.
  EXPECT_NE(text.find(R"("trace":[{"x":0.0,"y":0.0,"longitude":0.0,"latitude":0.0,"time":"t\"1"},)"
                      R"({"x":0.0,"y":0.0,"longitude":0.0,"latitude":0.0,"time":""},)"
                      R"({"x":2.0,"y":0.0,"longitude":0.0,"latitude":0.0,"time":null}])"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace pursuit
