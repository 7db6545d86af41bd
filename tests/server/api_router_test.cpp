// The functions over HTTP without a socket: routing by the client's configuration, answers
// as literal JSON, and a table of requests that no client sends, each a 400 that changes
// nothing.
#include "http/api_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine_harness.h"
#include "protocol/wire_encoder.h"
#include "store_kinds.h"

namespace pursuit {
namespace {

using testing::StoreKind;

// Fixed ids in UUID form: the functions refuse a game id that is not one, and fixed values let the
// expected JSON below be written out.
const std::string kAnn = "a0000000-0000-4000-8000-000000000001";
const std::string kBob = "b0000000-0000-4000-8000-000000000002";

// Every value is a string, since a number in its place gets the creation refused with a 400.
// GetParameters is expected to give back this same text, and the table of refused requests swaps
// the quoted 500 for a negative radius, so a change here must be made there too.
const std::string kCreateBody =
    R"({"paramRevealTime":"60","paramMaxGameTime":"900","paramGameRadius":"500",)"
    R"("paramMaxPlayers":"8","paramGameMode":"Default","paramHeadStart":"0",)"
    R"("paramCenterLat":"47","paramCenterLong":"8","paramCenterX":"100","paramCenterY":"200",)"
    R"("paramCreatedBy":"QW5u"})";

// The clock stands still and the ids come from a fixed seed, so two reads of an untouched game
// give the same text and a difference between them means that something was written.
class ApiRouterTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // A game being played by Ann and Bob, Bob the Outlaw.
    const HttpAnswer created = Post("/api/CreateNewGame?playerId=" + kAnn, kCreateBody);
    // Checked before parsing: parse throws on text that is not JSON, which would hide the
    // refusal's own message.
    ASSERT_EQ(created.status, 200) << created.body;
    const auto doc = nlohmann::json::parse(created.body);
    game = doc["gameId"];
    code = doc["gameKey"];
    for (const auto& [id, name] : {std::pair{kAnn, "QW5u"}, {kBob, "Qm9i"}})
      ASSERT_EQ(Post("/api/JoinGame?gameKey=" + code,
                     R"({"PlayerID":")" + id + R"(","Type":"0","PlayerName":")" + name + "\"}")
                    .status,
                200);
    // The Outlaw is set while the game is still in its lobby. Once it runs the choice is refused,
    // and a game started without one draws a player at random, so Bob's playertype could not be
    // relied on.
    ASSERT_EQ(Get("/api/SendSetOutlaw?gameId=" + game + "&playerId=" + kBob).status, 200);
    ASSERT_EQ(Get("/api/SendUpdateGameStatus?gameId=" + game + "&status=1&playerId=" + kAnn).status,
              200);
    // Only Ann has a position after the set-up. Bob has none until a test reports one for him,
    // which is what makes a catch possible.
    ASSERT_EQ(Report(kAnn, "47.001").status, 200);
  }

  HttpAnswer Get(const std::string& target) const { return Ask("GET", target, ""); }
  HttpAnswer Post(const std::string& target, const std::string& body) const {
    return Ask("POST", target, body);
  }
  // Handle gives no answer for a path that is not the router's. That becomes a 404 here, so a test
  // that must tell the two apart has to call Handle itself.
  HttpAnswer Ask(const std::string& method, const std::string& target, const std::string& body,
                 const std::string& peer = "") const {
    auto answer = router.Handle({method, target, body, "", "", peer});
    if (!answer)
      return HttpAnswer::Text(404, "not routed");
    answer->body = answer->Body();  // the polls' answers are shared bytes
    return *answer;
  }
  // Only the player and the latitude vary. Two players reported at the same latitude therefore
  // stand on the same spot, at distance zero.
  HttpAnswer Report(const std::string& player, const std::string& lat) const {
    return Get("/api/SendPlayerData?id=" + player + "&x=1&y=2&latitude=" + lat +
               "&longitude=8&extra0=0&extra1=1&gameId=" + game);
  }

  // Everything a client could read of the game and its players.
  std::string State() const {
    // The answers are joined into one string to be compared before and after a request. The trace
    // is asked for, so even a report that repeats the last position shows up as one more point.
    std::string s;
    for (const char* f :
         {"GetPlayerData?trace=1&gameId=", "GetItems?gameId=", "GetPings?gameId=",
          "GetPlayersInGame?gameId=", "GetParameters?gameId=", "GetGameStatus?gameId="})
      s += Get(std::string("/api/") + f + game).body;
    for (const auto& id : {kAnn, kBob})
      s += Get("/api/GetStats?playerId=" + id).body +
           Get("/api/GetLatestJoinedGame?playerId=" + id).body;
    // Asked from the centre that kCreateBody sets. The running game is not listed because it has
    // started, but a lobby made by mistake from that body would be, at distance zero.
    return s + Get("/api/GetNearbyGames?x=100&y=200").body;
  }

  // Members are built in this order and destroyed in reverse: the store needs the folder, the
  // service needs the store, the clock and the ids, and the router needs the service and the
  // configuration. Moving one above what it is built from would use an object that does not exist
  // yet.
  testing::TempDir dir;
  std::unique_ptr<Store> store = GetParam().open(dir.path());
  IdSource ids{3};
  // This is 15 January 2027, 8:00:00 UTC: 20833 whole days after the epoch and 28800 seconds. The
  // gameStarted value expected below is this instant.
  UtcInstant now = UtcInstant(std::chrono::seconds(1'800'000'000));
  GameService service{*store, RuleSettings{}, [this] { return now; }, ids};
  ClientConfig client = LoadClientConfig(PURSUIT_SHIPPED_CONFIG);
  ApiRouter router{service, client, [] { return true; }};
  std::string game;
  std::string code;
};

TEST_P(ApiRouterTest, FunctionsAnswerTheRecordsTheClientReads) {
  EXPECT_EQ(Get("/api/GetGameStatus?gameId=" + game).body, R"("1")");
  // All zero although a game is being played, because the statistics are written when a game ends.
  EXPECT_EQ(Get("/api/GetStats?playerId=" + kAnn).body,
            R"({"playedBountyHunter":0,"playedOutlaw":0,"wonBounterHunter":0,"wonOutlaw":0,)"
            R"("metersTraveled":0.0})");
  EXPECT_EQ(Get("/api/CheckValidVersion?version=1.03&deviceId=abc").body,
            R"({"forceUpdate":false})");
  EXPECT_EQ(Get("/api/CheckValidVersion?version=1.02&deviceId=abc").body,
            R"({"forceUpdate":true})");
  EXPECT_EQ(Get("/api/GetParameters?gameId=" + game).body,
            R"({"paramRevealTime":"60","paramMaxGameTime":"900","paramGameRadius":"500",)"
            R"("paramMaxPlayers":"8","paramGameMode":"Default","paramHeadStart":"0",)"
            R"("paramCenterLat":"47","paramCenterLong":"8","paramCenterX":"100",)"
            R"("paramCenterY":"200","paramCreatedBy":"QW5u"})");
  // An unknown code is an ordinary answer with status 200, empty strings and result 0, not an
  // error status.
  const HttpAnswer join = Post("/api/JoinGame?gameKey=NOPE1",
                               R"({"PlayerID":")" + kBob + R"(","Type":"0","PlayerName":"Qm9i"})");
  EXPECT_EQ(join.status, 200);
  EXPECT_EQ(join.body, R"({"createdBy":"","gameId":"","gameKey":"","result":0})");
  // No catch, as Bob has not reported a position yet.
  EXPECT_EQ(Get("/api/TryCatch?id=" + kAnn + "&gameId=" + game).body, R"({"found":false})");

  // Players come in the order they joined, so index 0 is Ann and index 1 is Bob. With trace=0
  // Ann's list is present but empty, even though she has one report.
  const auto state =
      nlohmann::json::parse(Get("/api/GetPlayerData?gameId=" + game + "&trace=0").body);
  EXPECT_EQ(state["Players"][0]["id"], kAnn);
  EXPECT_EQ(state["Players"][0]["latitude"], 47.001);
  EXPECT_EQ(state["Players"][1]["playertype"], 1);
  EXPECT_EQ(state["Players"][0]["trace"], nlohmann::json::array());
  EXPECT_EQ(state["gameWinnerTeam"], "");
  EXPECT_EQ(state["gameStarted"], "1/15/2027 8:00:00 AM");

  // A query value carries any text, escaped.
  EXPECT_EQ(Get("/api/CheckValidVersion?version=1.03&deviceId=a%20b%26c").status, 200);
  EXPECT_EQ(Get("/healthz").body, "ok\n");
  // Handle is called directly because Get would turn the missing answer into a 404. An empty
  // result leaves the path to the caller.
  EXPECT_FALSE(router.Handle({"GET", "/index.html", "", "", "", ""}));
}

// A watcher's look-up: the game by its code in any letter case or by its id, nothing that names
// a player, and nothing written (no player, no report, no count).
TEST_P(ApiRouterTest, WatchGameFindsTheGameByCodeOrIdAndChangesNothing) {
  const std::string before = State();
  const std::string found =
      R"({"gameId":")" + game + R"(","gameKey":")" + code + R"(","gameStatus":1})";
  const std::string none = R"({"gameId":null,"gameKey":null,"gameStatus":0})";
  std::string lower = code;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A key that matches nothing, the empty one included, still gets a 200, with nulls in place of
  // the id and the code.
  const std::pair<std::string, std::string> cases[] = {
      {code, found},   {lower, found}, {game, found},
      {"NOPE1", none}, {"", none},     {"f0000000-0000-4000-8000-000000000000", none},
  };
  for (const auto& [key, body] : cases) {
    const HttpAnswer a = Get("/api/WatchGame?gameKey=" + key);
    EXPECT_EQ(a.status, 200) << key;
    EXPECT_EQ(a.body, body) << key;
  }
  // A key may be a join code or a UUID of 36 characters; one of 65 is refused as malformed instead
  // of being looked up.
  EXPECT_EQ(Get("/api/WatchGame?gameKey=" + std::string(65, 'A')).status, 400);
  EXPECT_EQ(State(), before);

  // Over, the game is no longer found by its code (which a new game may take) but by its id.
  ASSERT_EQ(Report(kBob, "47.001").status, 200);
  // Bob was just reported where Ann stands and the head start is 0, so her catch succeeds and ends
  // the game.
  ASSERT_EQ(nlohmann::json::parse(Get("/api/TryCatch?id=" + kAnn + "&gameId=" + game).body),
            nlohmann::json::parse(R"({"found":true})"));
  EXPECT_EQ(Get("/api/WatchGame?gameKey=" + code).body, none);
  EXPECT_EQ(Get("/api/WatchGame?gameKey=" + game).body,
            R"({"gameId":")" + game + R"(","gameKey":")" + code + R"(","gameStatus":2})");
}

// Client ids cost nothing to make up: past its limit an address is refused whatever id it
// sends, with the creation's own refusal record, and another address is not.
TEST_P(ApiRouterTest, CreationsFromOneAddressPastItsLimitAreRefusedAsCreations) {
  // Pads n to the twelve digits of the last UUID group, so n = 7 ends in 000000000007. A new id
  // for each n keeps the limit per client out of play, leaving the address as the only thing that
  // can be refused.
  const auto create = [&](int n, const char* peer) {
    char id[64];
    std::snprintf(id, sizeof id, "d0000000-0000-4000-8000-%012d", n);
    return Ask("POST", std::string("/api/CreateNewGame?playerId=") + id, kCreateBody, peer);
  };
  const int limit = RuleSettings{}.createLimitPerAddress;
  // The set-up's own creation came with an empty peer and does not count here, so exactly limit
  // creations from this address must succeed.
  for (int n = 0; n < limit; ++n)
    ASSERT_EQ(nlohmann::json::parse(create(n, "198.51.100.7").body)["result"], true);
  const HttpAnswer refused = create(limit, "198.51.100.7");
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(refused.body, R"({"gameId":"","gameKey":"","result":false})");
  // The same id as in the refused creation, now from another address: its success shows that the
  // refusal was tied to the address and left no mark on the id.
  EXPECT_EQ(nlohmann::json::parse(create(limit, "198.51.100.8").body)["result"], true);
}

TEST_P(ApiRouterTest, RequestsNoClientSendsAre400AndChangeNothing) {
  const std::string g = "&gameId=" + game;
  const std::string join = "/api/JoinGame?gameKey=ABCDE";
  // Latitude and longitude are left out so that each case can append its own pair.
  const std::string report = "/api/SendPlayerData?id=" + kAnn + "&x=1&y=2&extra0=0&extra1=1" + g;
  struct Case {
    const char* what;
    const char* method;
    std::string target;
    std::string body;
    int status;
    // Left empty, it matches any answer, since find of an empty string returns 0.
    std::string says = "";  // a part of the refusal's text
  };
  // Malformed input expects 400, a wrong method 405, an unknown game 404, a player who is not in
  // the game 409 and an oversized body 413. In the case with new lines and markup the refusal
  // quotes the first 40 characters of the key: the new line, the three of the tag and 36 of the 50
  // x's. The new line comes back as a backslash and an n, which keeps the answer on one line.
  const Case cases[] = {
      {"a missing key", "GET", "/api/GetItems?game=" + game, "", 400},
      {"a game id that is no UUID", "GET", "/api/GetItems?gameId=g1", "", 400},
      {"a key given twice", "GET", "/api/GetItems?gameId=" + game + g, "", 400},
      {"a broken escape", "GET", "/api/GetItems?gameId=%4" + game, "", 400},
      {"a latitude out of range", "GET", report + "&latitude=91&longitude=8", "", 400},
      {"a longitude that is no number", "GET", report + "&latitude=47&longitude=east", "", 400},
      {"an infinite plane x", "GET",
       "/api/SendPlayerData?id=" + kAnn + "&x=1e400&y=2&latitude=47&longitude=8&extra0=0&extra1=1" +
           g,
       "", 400},
      {"a trace flag of 2", "GET", "/api/GetPlayerData?trace=2" + g, "", 400},
      {"a status other than 1", "GET", "/api/SendUpdateGameStatus?status=2&playerId=" + kAnn + g,
       "", 400},
      {"a ping type out of range", "GET",
       "/api/SendSetPing?playerId=" + kAnn + "&pingType=64&x=0&y=0" + g, "", 400},
      {"a version that is no version", "GET", "/api/CheckValidVersion?version=abc&deviceId=d", "",
       400},
      {"a device id with control characters", "GET",
       "/api/CheckValidVersion?version=1&deviceId=%01", "", 400},
      {"a join body that is no JSON", "POST", join, "{", 400},
      {"a join with a bad Type", "POST", join,
       R"({"PlayerID":")" + kBob + R"(","Type":"2","PlayerName":"Qm9i"})", 400},
      {"a join with a name that is no Base64", "POST", join,
       R"({"PlayerID":")" + kBob + R"(","Type":"0","PlayerName":"Bob!"})", 400},
      {"a join without a player id", "POST", join, R"({"Type":"0","PlayerName":"Qm9i"})", 400},
      {"a join code far too long", "POST", "/api/JoinGame?gameKey=" + std::string(100, 'A'),
       R"({"PlayerID":")" + kBob + R"(","Type":"0","PlayerName":"Qm9i"})", 400},
      {"a creation without parameters", "POST", "/api/CreateNewGame?playerId=" + kBob, "", 400},
      {"a creation with a number value", "POST", "/api/CreateNewGame?playerId=" + kBob,
       R"({"paramRevealTime":60})", 400},
      {"a creation with a radius out of range", "POST", "/api/CreateNewGame?playerId=" + kBob,
       std::string(kCreateBody).replace(kCreateBody.find("\"500\""), 5, "\"-1\""), 400},
      {"a body too large", "POST", join, std::string(kMaxBodyBytes + 1, ' '), 413},
      {"a creation with a key of new lines and markup", "POST",
       "/api/CreateNewGame?playerId=" + kBob, "{\"\\n<b>" + std::string(50, 'x') + "\":1}", 400,
       "body: \"\\n<b>" + std::string(36, 'x') + "\"...: expected a string"},
      {"a creation with an unknown key", "POST", "/api/CreateNewGame?playerId=" + kBob,
       R"({"<i>\r":"1"})", 400, R"(unknown game parameter "<i>\r")"},
      {"HEAD on a function that writes", "HEAD", report + "&latitude=47&longitude=8", "", 405},
      {"HEAD on a function that reads", "HEAD", "/api/GetItems?gameId=" + game, "", 405},
      {"a GET function asked by POST", "POST", "/api/GetItems?gameId=" + game, "", 405},
      {"a POST function asked by GET", "GET", join, "", 405},
      {"an unknown game", "GET", "/api/GetItems?gameId=f0000000-0000-4000-8000-000000000000", "",
       404},
      {"a report for a player of another game", "GET",
       "/api/SendPlayerData?id=c0000000-0000-4000-8000-000000000003&x=1&y=2&latitude=47"
       "&longitude=8&extra0=0&extra1=1" +
           g,
       "", 409},
  };
  const std::string before = State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpAnswer a = Ask(c.method, c.target, c.body);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_NE(a.body.find(c.says), std::string::npos) << a.body;
    EXPECT_EQ(std::count(a.body.begin(), a.body.end(), '\n'), 1) << a.body;  // one line
    // Compared after every case, not once at the end, so that the trace names the request that
    // wrote something.
    EXPECT_EQ(State(), before);
  }
}

// Runs each test above once for every kind of store, with a new folder, store and router each
// time.
INSTANTIATE_TEST_SUITE_P(Stores, ApiRouterTest, ::testing::ValuesIn(testing::StoreKinds()),
                         testing::StoreKindName);

}  // namespace
}  // namespace pursuit
