// The backend's answers against JSON written by hand from the record tables, member by
// member, and read back by the client's own decoder.
#include "protocol/wire_encoder.h"

#include <gtest/gtest.h>

#include <limits>

#include "protocol/wire_codec.h"

namespace pursuit {
namespace {

// Both constants are dereferenced as soon as they are parsed, so their texts must stay
// well-formed. The UUID is given in capitals while the expected bodies hold 0a1b2c3d-..., which
// pins the lower-case form of the output.
const UtcInstant kInstant = *ParseIsoDateTime("2026-12-18T20:35:23Z");
const Uuid kUuid = *Uuid::Parse("0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9");

TEST(WireEncoderTest, GameDataHasEveryMemberOfTheTables) {
  Player p;
  p.id = "a0000000-0000-4000-8000-000000000001";
  p.playerName = "QW5u";
  // Coordinates of this size keep their half metre in a float: between 2^20 and 2^21 neighbouring
  // floats lie 0.125 apart, so -1399761.5 is exact. Whole values still get a fraction, as in
  // 3845813.0 for y.
  p.x = -1399761.5f;
  p.y = 3845813;
  p.longitude = 8.25f;
  // 47.37712 has no exact float. The expected text wants these same digits, so the encoder must
  // write the short decimal that reads back as the same float; widening to double first would
  // bring out extra digits.
  p.latitude = 47.37712f;
  // The list is used without being set first, so a new Player must already hold one. Players in
  // GameData starts absent and needs the emplace() below.
  p.trace->push_back({1.5f, -2, 8.5f, 47.25f, "2026-12-18T20:35:23Z"});
  p.traceLength = 1500;
  p.created = "2026-12-18T20:30:00Z";
  p.playertype = PlayerType::outlaw;
  p.outOfBounds = 1;
  // An empty text is present, so it is written as "" and not as null.
  p.outOfBoundsSince = "";
  p.direction = 90.5f;
  p.speed = 1.25f;
  p.colorIndex = 3;
  p.isDead = 0;
  p.speedDirCalcTime = kInstant;
  p.speedDirX = 0.5f;
  p.speedDirY = -0.25f;
  GameData g;
  g.Players.emplace().push_back(std::move(p));
  g.centerX = 10;
  g.centerY = 20.5f;
  g.centerLatitude = 47.5f;
  g.centerLongitude = 8.125f;
  // This time is plain text in its own format and passes through unchanged, unlike
  // speedDirCalcTime, which is an instant the encoder formats itself.
  g.gameStarted = "12/18/2026 8:35:23 PM";
  g.gameWinnerTeam = "bountyHunters";
  g.gameWinnerPlayer = "QW5u";
  const std::string expected =
      R"({"Players":[{"id":"a0000000-0000-4000-8000-000000000001","playerName":"QW5u",)"
      R"("x":-1399761.5,"y":3845813.0,"longitude":8.25,"latitude":47.37712,)"
      R"("trace":[{"x":1.5,"y":-2.0,"longitude":8.5,"latitude":47.25,"time":"2026-12-18T20:35:23Z"}],)"
      R"("traceLength":1500.0,"created":"2026-12-18T20:30:00Z","playertype":1,"outOfBounds":1,)"
      R"("outOfBoundsSince":"","direction":90.5,"speed":1.25,"colorIndex":3,"isDead":0,)"
      R"("speedDirCalcTime":"2026-12-18T20:35:23Z","speedDirX":0.5,"speedDirY":-0.25}],)"
      R"("centerX":10.0,"centerY":20.5,"centerLatitude":47.5,"centerLongitude":8.125,)"
      R"("gameStarted":"12/18/2026 8:35:23 PM","gameWinnerTeam":"bountyHunters",)"
      R"("gameWinnerPlayer":"QW5u"})";
  const std::string body = EncodeAnswer(g);
  // Comparing the whole body pins the order of the members and the lack of spaces, as well as the
  // values.
  EXPECT_EQ(body, expected);
  const auto back = DecodeAnswer<GameData>(body);
  // ASSERT ends the test here on a failed decode, because the lines below dereference the value.
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.value->Players->at(0).latitude, 47.37712f);
  EXPECT_EQ(back.value->Players->at(0).speedDirCalcTime, kInstant);
  EXPECT_EQ(back.value->Players->at(0).trace->size(), 1u);
}

// The time of a path point is written back as the text the backend keeps, absent as null.
TEST(WireEncoderTest, PathPointTimesAreWrittenAsKept) {
  Player p;
  // The time of a point is text and not a parsed instant, so a fraction, an empty text and one
  // that is no time at all must all pass. The last is four characters: q, a quote, a backslash and
  // a line feed.
  for (const char* time : {"2026-12-18T20:35:23.25Z", "", "q\"\\\n"})
    p.trace->push_back({0, 0, 0, 0, time});
  p.trace->emplace_back();
  GameData g;
  g.Players.emplace().push_back(std::move(p));
  const std::string body = EncodeAnswer(g);
  const std::string point = R"({"x":0.0,"y":0.0,"longitude":0.0,"latitude":0.0,"time":)";
  // The searched piece runs from the opening of the trace to its closing bracket, so it proves
  // four points in this order with nothing between them, while leaving the player's other members
  // unchecked.
  EXPECT_NE(body.find(R"("trace":[)" + point + R"("2026-12-18T20:35:23.25Z"},)" + point +
                      R"(""},)" + point + R"("q\"\\\n"},)" + point + "null}],"),
            std::string::npos)
      << body;
  const auto back = DecodeAnswer<GameData>(body);
  ASSERT_TRUE(back.ok) << back.error;
  const std::vector<TimeLocation>& trace = *back.value->Players->at(0).trace;
  ASSERT_EQ(trace.size(), 4u);
  // Empty and absent must stay apart on the way back too: "" decodes to a present empty text, null
  // to no text.
  EXPECT_EQ(trace[1].time, "");
  EXPECT_EQ(trace[2].time, "q\"\\\n");
  EXPECT_FALSE(trace[3].time);
}

TEST(WireEncoderTest, AbsentStringsAndListsAreNull) {
  GameData g;
  // Absent members are written as null and not left out, so the client finds the same names in
  // each answer. Numbers have no absent state here and start at 0.0.
  EXPECT_EQ(EncodeAnswer(g), R"({"Players":null,"centerX":0.0,"centerY":0.0,"centerLatitude":0.0,)"
                             R"("centerLongitude":0.0,"gameStarted":null,"gameWinnerTeam":null,)"
                             R"("gameWinnerPlayer":null})");
  EXPECT_TRUE(DecodeAnswer<GameData>(EncodeAnswer(g)).ok);
}

TEST(WireEncoderTest, EveryOtherRecordAsTheTablesName) {
  // These records are filled by position, so a change in the order of their fields changes what
  // each value here means, and may still compile where the types convert.
  ItemResponse item{kUuid, 0,        std::string("a0000000-0000-4000-8000-000000000001"),
                    1,     kInstant, 47.5f,
                    8.25f, 1,        2};
  Ping ping{std::string("a0000000-0000-4000-8000-000000000001"), kUuid, 2, kInstant, 1.5f, -0.5f};
  GameDto dto{0,
              std::string("g1"),
              std::string("K7Q2M"),
              std::string("a0000000-0000-4000-8000-000000000001"),
              std::string("QW5u"),
              std::string("3/7/2024 4:05:09 PM"),
              37.5};
  // The map is written in the order of the Set calls: paramRevealTime comes first, though sorting
  // would put paramCreatedBy ahead of it.
  StringMap params;
  params.Set("paramRevealTime", "60");
  params.Set("paramCreatedBy", "QW5u");
  struct Case {
    std::string body;
    std::string expected;
  };
  // The decoding checks below pick rows by index (0, 7, 8 and 11), so new rows belong at the end.
  // Flags follow their declared type: isOutlaw is the number 1, forceUpdate a JSON boolean.
  // Likewise result is 1 for a join, from the enum, but true for a created game.
  const Case cases[] = {
      {EncodeAnswer(std::vector<ItemResponse>{item}),
       R"([{"itemId":"0a1b2c3d-4e5f-4061-8283-a4b5c6d7e8f9","itemType":0,)"
       R"("ownerId":"a0000000-0000-4000-8000-000000000001","activated":1,)"
       R"("activateTime":"2026-12-18T20:35:23Z","latitude":47.5,"longitude":8.25,"x":1.0,"y":2.0}])"},
      {EncodeAnswer(TryCatchResponse{true}), R"({"found":true})"},
      {EncodeAnswer(StringClass{std::string("K7Q2M")}), R"({"gameKey":"K7Q2M"})"},
      {EncodeAnswer(GameJoinResponse{std::string("c"), std::string("g"), std::string("K"),
                                     JoinResult::Joined}),
       R"({"createdBy":"c","gameId":"g","gameKey":"K","result":1})"},
      {EncodeAnswer(PlayersInGameResponse{
           std::vector<PlayerAndColorIndex>{{2, std::string("p"), std::string("QW5u"), 1}}}),
       R"({"playerIds":[{"colorIndex":2,"playerId":"p","playerName":"QW5u","isOutlaw":1}]})"},
      {EncodeAnswer(GameCreatedResponse{std::string("g"), std::string("K"), true}),
       R"({"gameId":"g","gameKey":"K","result":true})"},
      {EncodeAnswer(NearbyGamesResponse{std::vector<GameDto>{dto}}),
       R"({"games":[{"gameStatus":0,"gameId":"g1","gameKey":"K7Q2M",)"
       R"("createdBy":"a0000000-0000-4000-8000-000000000001","createdByName":"QW5u",)"
       R"("created":"3/7/2024 4:05:09 PM","dist":37.5}]})"},
      {EncodeAnswer(StatsResponse{7, 2, 3, 1, 12345.6f}),
       R"({"playedBountyHunter":7,"playedOutlaw":2,"wonBounterHunter":3,"wonOutlaw":1,)"
       R"("metersTraveled":12345.6})"},
      {EncodeAnswer(std::vector<Ping>{ping}),
       R"([{"Id":"a0000000-0000-4000-8000-000000000001",)"
       R"("pingId":"0a1b2c3d-4e5f-4061-8283-a4b5c6d7e8f9","pingType":2,)"
       R"("created":"2026-12-18T20:35:23Z","x":1.5,"y":-0.5}])"},
      {EncodeAnswer(VersionResponse{false}), R"({"forceUpdate":false})"},
      {EncodeAnswer(params), R"({"paramRevealTime":"60","paramCreatedBy":"QW5u"})"},
      {EncodeAnswer(std::string("1")), R"("1")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.body, c.expected);

  // The client reads them back as the same values.
  const auto items = DecodeAnswer<std::vector<ItemResponse>>(cases[0].body);
  ASSERT_TRUE(items.ok) << items.error;
  EXPECT_EQ(items.value->at(0).itemId, kUuid);
  EXPECT_EQ(items.value->at(0).activateTime, kInstant);
  const auto stats = DecodeAnswer<StatsResponse>(cases[7].body);
  ASSERT_TRUE(stats.ok);
  EXPECT_EQ(stats.value->wonBounterHunter, 3);
  EXPECT_EQ(stats.value->metersTraveled, 12345.6f);
  const auto pings = DecodeAnswer<std::vector<Ping>>(cases[8].body);
  ASSERT_TRUE(pings.ok);
  EXPECT_EQ(pings.value->at(0).pingId, kUuid);
  // The quotes matter: the body is a JSON string holding 1, and it must come back as text and not
  // as a number.
  EXPECT_EQ(*DecodeAnswer<std::string>(cases[11].body).value, "1");
}

TEST(WireEncoderTest, TextsAreEscapedAndKeptValid) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", R"({"gameKey":""})"},
      {"plain K7Q2M", R"({"gameKey":"plain K7Q2M"})"},
      {"a\"b\\c/d", R"({"gameKey":"a\"b\\c/d"})"},
      {"\b\f\n\r\t", R"({"gameKey":"\b\f\n\r\t"})"},
      {std::string("\x01\x1f\x7f", 3), "{\"gameKey\":\"\\u0001\\u001f\x7f\"}"},
      {"J\xc3\xbcrg \xe2\x82\xac", "{\"gameKey\":\"J\xc3\xbcrg \xe2\x82\xac\"}"},
      // Bytes that are not UTF-8 become U+FFFD, so the answer stays valid JSON.
      {"a\xff"
       "b",
       "{\"gameKey\":\"a\xef\xbf\xbd"
       "b\"}"},
      {"cut \xe2\x82", "{\"gameKey\":\"cut \xef\xbf\xbd\"}"},
  };
  for (const auto& c : cases) {
    const std::string body = EncodeAnswer(StringClass{c.text});
    EXPECT_EQ(body, c.expected);
    // Only success is checked, since a text with broken bytes cannot come back equal to what went
    // in.
    EXPECT_TRUE(DecodeAnswer<StringClass>(body).ok) << body;
  }
  StringMap params;
  // Keys need the same escaping as values, or a quote in a key would end the name early.
  params.Set("k\"", "v\n");
  EXPECT_EQ(EncodeAnswer(params), R"({"k\"":"v\n"})");
  EXPECT_EQ(EncodeAnswer(std::string("x\"y")), R"("x\"y")");
}

TEST(WireEncoderTest, NumbersWithoutJsonFormAreZero) {
  StatsResponse stats;
  // JSON has no way to write NaN or infinity, so a zero takes their place and the body still
  // parses. The exact text differs between the two members: 0 for this float, 0.0 for the double
  // dist below.
  stats.metersTraveled = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(EncodeAnswer(stats), R"({"playedBountyHunter":0,"playedOutlaw":0,"wonBounterHunter":0,)"
                                 R"("wonOutlaw":0,"metersTraveled":0})");
  GameDto dto;
  dto.dist = std::numeric_limits<double>::infinity();
  EXPECT_EQ(EncodeAnswer(NearbyGamesResponse{std::vector<GameDto>{dto}}),
            R"({"games":[{"gameStatus":0,"gameId":null,"gameKey":null,"createdBy":null,)"
            R"("createdByName":null,"created":null,"dist":0.0}]})");
  // An absent list gives null, whereas a list that is present but empty gives [].
  EXPECT_EQ(EncodeAnswer(NearbyGamesResponse{}), R"({"games":null})");
  EXPECT_EQ(EncodeAnswer(std::vector<Ping>{}), "[]");
}

}  // namespace
}  // namespace pursuit
