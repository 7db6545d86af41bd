// Whole games of real pursuit-headless players against the real pursuit-server over TLS:
// three players create, join by code and through the nearby list, choose the Outlaw, start,
// see reveals, a bomb and a ping, and end with a catch; a game that goes on after the server is
// killed and started again; and a create screen that lets through only what the server takes.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine_harness.h"
#include "headless_process.h"
#include "server_process.h"

namespace pursuit {
namespace {

using nlohmann::json;
using testing::RunResult;

// Places of the game, in degrees: Bob (the Outlaw) starts at S and walks 40 m east to E;
// Ann comes from 100 m north of E; Cid stays 50 m south-west of S.
constexpr double kSouthLat = 55.0;
constexpr double kStartLon = 12.0;
constexpr double kLonPer2m = 0.0000313;  // two metres east at this latitude
constexpr double kEndLon = 12.000626;
constexpr double kLatPer20m = 0.00018;

std::string Gps(double lat, double lon) {
  char line[64];
  std::snprintf(line, sizeof line, "gps %.7f %.7f\n", lat, lon);
  return line;
}

std::string Repeat(int n, const std::string& lines) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += lines;
  return s;
}

constexpr const char* kLobby = "MenuCanvas/MenuGroup/menuLobbyJoin/PlayersJoined/";

// What every player's end screen must show; then the map with the paths.
constexpr const char* kEndScreen =
    "until WinnerTeamTxt \"Bounty Hunters\" 90\n"
    "until PlayerDistanceLeft Bob 30\n"
    "wait 1\n"
    "dump GameOverPanel\n"
    "dump MapWorld\n";

// The dumps of a run, each the list of its object lines.
std::vector<std::vector<json>> Dumps(const RunResult& r) {
  std::vector<std::vector<json>> dumps;
  for (const auto& line : r.lines) {
    if (line.contains("device"))
      dumps.emplace_back();
    else if (!dumps.empty() && line.contains("path"))
      dumps.back().push_back(line);
  }
  return dumps;
}

const json* ByPath(const std::vector<json>& dump, const std::string& path) {
  for (const auto& o : dump)
    if (o["path"] == path)
      return &o;
  return nullptr;
}

int CountWithComponent(const std::vector<json>& dump, const std::string& component) {
  int n = 0;
  for (const auto& o : dump)
    for (const auto& c : o["components"])
      n += c == component ? 1 : 0;
  return n;
}

// The Outlaw's marker on a hunter's map: the black player marker.
std::optional<json> OutlawPosition(const std::vector<json>& dump) {
  for (const auto& o : dump) {
    if (o["path"] == "GameScene/MapWorld/Player" && o.contains("color") &&
        o["color"] == json::array({0.0, 0.0, 0.0, 1.0}))
      return o["position"];
  }
  return std::nullopt;
}

class ServerGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    json config = json::parse(std::ifstream(PURSUIT_SERVER_SETTINGS));
    config["clientConfig"] = PURSUIT_SHIPPED_CONFIG;
    std::ofstream(dir.path() / "server.json") << config.dump();
    ASSERT_TRUE(server.Start()) << server.log();
  }

  std::future<RunResult> Start(const std::string& player, const std::string& script) {
    const auto folder = dir.path() / player;
    std::filesystem::create_directories(folder);
    const std::string options =
        "--config " + server.clientConfig().string() + " --device-name " + player + " --fps 30";
    return std::async(std::launch::async, [folder, script, options] {
      return testing::RunHeadless(PURSUIT_HEADLESS, folder, script, options);
    });
  }

  // One value of the server's database, read as the server writes it.
  std::string Query(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(server.database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
  }

  // Waits until the query gives `want`.
  bool WaitFor(const std::string& sql, const std::string& want, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Query(sql) == want)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static void ExpectEndScreen(const RunResult& r, const std::string& player) {
    SCOPED_TRACE(player);
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 6000 ? r.err.size() - 6000 : 0);
    const auto dumps = Dumps(r);
    const std::string p = "GameScene/GameCanvas/GameOverPanel/";
    // The end screen's dump, then the map's.
    std::size_t at = dumps.size();
    for (std::size_t i = 0; i + 1 < dumps.size(); ++i)
      if (ByPath(dumps[i], p + "WinnerTeamTxt"))
        at = i;
    ASSERT_LT(at, dumps.size()) << "no end screen";
    const auto& panel = dumps[at];
    EXPECT_EQ((*ByPath(panel, p + "WinnerTeamTxt"))["text"], "Game won by\nBounty Hunters");
    EXPECT_EQ((*ByPath(panel, p + "WinConditionTxt"))["text"], "Outlaw caught by\nAnn");
    const std::string names = (*ByPath(panel, p + "PlayerDistanceLeft"))["text"];
    const std::string distances = (*ByPath(panel, p + "PlayerDistanceRight"))["text"];
    CheckTable(names, distances, dumps[at + 1]);
  }

  static void CheckTable(const std::string& names, const std::string& distances,
                         const std::vector<json>& map) {
    // Join order; Ann walked 100 m in the game and Bob 40 m.
    if (names == "Ann\nBob\nCid\n")
      EXPECT_EQ(distances, "0.10 km\n0.04 km\n0.00 km\n");
    else
      EXPECT_EQ(names + distances, "Ann\nBob\n0.10 km\n0.04 km\n");
    const int lines = CountWithComponent(map, "LineRenderer");
    EXPECT_EQ(static_cast<std::size_t>(lines),
              static_cast<std::size_t>(std::count(names.begin(), names.end(), '\n')));
  }

  static std::string AnnCreates(const std::string& waitForLastPlayer) {
    return Gps(kSouthLat + 5 * kLatPer20m, kEndLon) +
           "until MenuCreateGame 20\n"
           "wait 1\n"
           "tap MenuCreateGame\n"
           "type NameFieldGameCreate Ann\n"
           "type ParamRevealTimeControl 10\n"
           "type ParamHeadStartControl 5\n"
           "type ParamMaxGameTimeControl 5\n"
           "tap MenuCreateLobby\n"
           "until StartButton 30\n"
           "until " +
           std::string(kLobby) + waitForLastPlayer + " 120\n" + "tap " + kLobby +
           "PlayerButton2\n"
           "until " +
           kLobby +
           "PlayerButton2/Role Outlaw 30\n"
           "tap StartButton\n"
           "until newsText \"GO catch the Outlaw!\" 60\n";
  }

  // Ann walks the 100 m to where Bob stopped, in steps of 20 m, and taps catch.
  static std::string AnnCatches() {
    std::string s;
    for (int k = 4; k >= 0; --k)
      s += Gps(kSouthLat + k * kLatPer20m, kEndLon) + "wait 2\n";
    return s +
           "wait 1\n"
           "tap CatchButton\n"
           "until newsText \"Found a hider!\" 10\n" +
           kEndScreen;
  }

  static std::string BobJoins(const std::string& code, bool bomb) {
    std::string s = Gps(kSouthLat, kStartLon) +
                    "until MenuJoinWithCode 20\n"
                    "wait 1\n"
                    "tap MenuJoinWithCode\n"
                    "type NameFieldJoinCode Bob\n"
                    "type JoinCodeInputControl " +
                    code +
                    "\n"
                    "tap MenuJoinGameWithCode\n"
                    "until JoinCodeControl \"Code: " +
                    code +
                    "\" 30\n"
                    "until newsText \"Run away from Bounty Hunters!\" 120\n";
    if (bomb)
      s += "until itemButton 15\ntap itemButton\n";
    for (int k = 1; k <= 20; ++k)
      s += "wait 1\n" + Gps(kSouthLat, kStartLon + k * kLonPer2m);
    return s + kEndScreen;
  }

  struct RawAnswer {
    long status = 0;
    std::string contentEncoding;
    std::string body;  // as sent, not decoded
  };
  // One GET of the backend's own function, as a client that takes these encodings asks it.
  RawAnswer Ask(const std::string& functionAndQuery, const std::string& acceptEncoding) {
    const std::string base = json::parse(testing::ReadFile(server.clientConfig()))["baseUrl"];
    const std::string url = base + "/" + functionAndQuery;
    RawAnswer r;
    CURL* curl = curl_easy_init();
    curl_slist* headers =
        curl_slist_append(nullptr, ("Accept-Encoding: " + acceptEncoding).c_str());
    const auto collect = +[](char* data, size_t size, size_t n, void* out) {
      static_cast<std::string*>(out)->append(data, size * n);
      return size * n;
    };
    std::string head;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, (dir.path() / "data" / "cert.pem").c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &head);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << url;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    const auto at = head.find("Content-Encoding: ");
    if (at != std::string::npos)
      r.contentEncoding = head.substr(at + 18, head.find('\r', at) - at - 18);
    return r;
  }

  static std::string Gunzipped(const std::string& gz) {
    z_stream z{};
    std::string out(4 << 20, '\0');
    if (inflateInit2(&z, 15 + 16) != Z_OK)
      return "";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(whole ? z.total_out : 0);
    inflateEnd(&z);
    return out;
  }

  std::string CodeOfTheGame() {
    if (!WaitFor("SELECT COUNT(*) FROM players", "1", 60))
      return "";
    return Query("SELECT code FROM games");
  }

  testing::TempDir dir;
  testing::ServerProcess server{PURSUIT_SERVER, dir.path() / "server.json", dir.path() / "data"};
};

TEST_F(ServerGameTest, ThreePlayersPlayAWholeGameToTheCatch) {
  auto ann = Start("Ann", AnnCreates("PlayerButton3 Cid") +
                              "wait 22\n"
                              "dump MapWorld\n"  // Cid's ping
                              "wait 2\n" +
                              AnnCatches() +
                              "tap MenuButton\n"
                              "until MenuStats 30\n"
                              "wait 1\n"
                              "tap MenuStats\n"
                              "until StatBountyHuntValueTxt \"1/1\" 20\n"
                              "dump menuStats\n");
  const std::string code = CodeOfTheGame();
  ASSERT_EQ(code.size(), 5u) << server.log();
  auto bob = Start("Bob", BobJoins(code, true));
  ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM players", "2", 60));
  auto cid = Start("Cid", Gps(kSouthLat - 0.00045, kStartLon - 0.0005) +
                              "until MenuJoinGame 20\n"
                              "wait 1\n"
                              "tap MenuJoinGame\n"
                              "type NameFieldJoinNearby Cid\n"
                              "tap ButtonBack\n"
                              "tap MenuJoinGame\n"  // asks again, now under the new name
                              "until GameButton01 \"Ann's Game\" 30\n"
                              "tap GameButton01\n"
                              "until menuLobbyJoin 30\n"
                              "until newsText \"GO catch the Outlaw!\" 120\n" +
                              Repeat(16, "wait 1\ndump MapWorld\n") +
                              "touch down 0 540 900\n"
                              "frames 2\n"
                              "touch up 0 540 900\n"
                              "frames 2\n"
                              "until PingHere 5\n"
                              "tap PingHere\n" +
                              kEndScreen);
  const RunResult a = ann.get();
  const RunResult b = bob.get();
  const RunResult c = cid.get();
  ExpectEndScreen(a, "Ann");
  ExpectEndScreen(b, "Bob");
  ExpectEndScreen(c, "Cid");
  if (::testing::Test::HasFatalFailure())
    return;

  // Cid, a hunter, sees the walking Outlaw only at the reveals, ten seconds apart: the marker
  // keeps its place between them and jumps at them. And the bomb Bob dropped lies on his map.
  const auto cidDumps = Dumps(c);
  ASSERT_GE(cidDumps.size(), 16u);
  int changes = 0;
  int longestStill = 1;
  int still = 1;
  std::optional<json> last;
  for (std::size_t i = 0; i < 16; ++i) {
    const auto at = OutlawPosition(cidDumps[i]);
    ASSERT_TRUE(at) << "dump " << i;
    if (last && *at != *last) {
      ++changes;
      still = 1;
    } else if (last) {
      longestStill = std::max(longestStill, ++still);
    }
    last = at;
  }
  EXPECT_GE(changes, 1);
  EXPECT_LE(changes, 2);
  EXPECT_GE(longestStill, 7);
  EXPECT_EQ(CountWithComponent(cidDumps[15], "ItemController"), 1);

  // Ann, the other hunter, has Cid's ping on her map.
  const auto annDumps = Dumps(a);
  ASSERT_GE(annDumps.size(), 1u);
  EXPECT_EQ(CountWithComponent(annDumps[0], "PingController"), 1);

  // The statistics screen shows the won game afterwards.
  const auto& stats = annDumps.back();
  const json* won =
      ByPath(stats, "MenuScene/MenuCanvas/MenuGroup/menuStats/StatBountyHuntValueTxt");
  ASSERT_TRUE(won);
  EXPECT_EQ((*won)["text"], "1/1");
  EXPECT_EQ(Query("SELECT status || winner_team FROM games"), "2bountyHunters");

  // The end's paths, one of the large answers, as the server sends them: gzipped to a client
  // that takes gzip (the players above asked so through libcurl and drew them), as they are to
  // one that does not; the small status poll as it is either way.
  const std::string game = Query("SELECT id FROM games");
  const RawAnswer plain = Ask("GetPlayerData?gameId=" + game + "&trace=1", "identity");
  const RawAnswer gzipped = Ask("GetPlayerData?gameId=" + game + "&trace=1", "gzip, br");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.contentEncoding, "");
  EXPECT_GT(plain.body.size(), 1024u);
  EXPECT_EQ(gzipped.status, 200);
  EXPECT_EQ(gzipped.contentEncoding, "gzip");
  EXPECT_LT(gzipped.body.size(), plain.body.size() / 2);
  EXPECT_EQ(Gunzipped(gzipped.body), plain.body);
  const RawAnswer status = Ask("GetGameStatus?gameId=" + game, "gzip, br");
  EXPECT_EQ(status.contentEncoding, "");
  EXPECT_EQ(status.body, "\"2\"");
}

// Bob's points: those packed in his row and those of the chunks his row leads back through.
constexpr const char* kBobsPoints =
    "WITH RECURSIVE chain(id) AS (SELECT path_chunk FROM players WHERE player_name='Qm9i'"
    " UNION ALL SELECT previous FROM path_chunks JOIN chain ON chunk_id=chain.id)"
    " SELECT ((SELECT length(path_tail) FROM players WHERE player_name='Qm9i') +"
    " (SELECT COALESCE(SUM(length(points)),0) FROM path_chunks WHERE chunk_id IN chain)) / 40";

TEST_F(ServerGameTest, AGameGoesOnAfterTheServerIsKilledAndStartedAgain) {
  auto ann = Start("Ann", AnnCreates("PlayerButton2 Bob") + "wait 25\n" + AnnCatches());
  const std::string code = CodeOfTheGame();
  ASSERT_EQ(code.size(), 5u) << server.log();
  auto bob = Start("Bob", BobJoins(code, false));

  ASSERT_TRUE(WaitFor("SELECT status FROM games", "1", 120)) << server.log();
  // Kill it in the hunt, while Bob walks and both report every second.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  server.Kill();
  const std::string before = Query(kBobsPoints);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(server.Start()) << server.log();

  const RunResult a = ann.get();
  const RunResult b = bob.get();
  ExpectEndScreen(a, "Ann");
  ExpectEndScreen(b, "Bob");
  // Every point answered before the kill is still there, and the walk went on after it.
  EXPECT_GE(std::stoi(before), 5);
  const std::string after = Query(kBobsPoints);
  EXPECT_GT(std::stoi(after), std::stoi(before));
  EXPECT_EQ(Query("SELECT status || winner_team FROM games"), "2bountyHunters");
}

// Each field of the create screen at and past the server's ranges: what the screen lets through
// the server creates; what the server would refuse, the screen refuses first.
TEST_F(ServerGameTest, TheCreateScreenLetsThroughWhatTheServerTakes) {
  const char* const refusedGameLengths[] = {"0", "0.01", "1441"};
  // Typed in the reveal, game length, radius and head start fields, then what they show.
  struct Creation {
    const char* typed[4];
    const char* shown[4];
    const char* stored;  // reveal, game time, radius, head start as SQLite shows them
  };
  const Creation creations[] = {
      {{"0", "0.02", "5", "-5"}, {"1", "0.02", "10", "0"}, "1.0 1.2 10 0"},
      {{"99999", "1440", "200000", "99999"},
       {"3600", "1440", "100000", "3600"},
       "3600.0 86400.0 100000 3600"},
  };
  const char* const fields[] = {"ParamRevealTimeControl", "ParamMaxGameTimeControl",
                                "ParamGameRadiusControl", "ParamHeadStartControl"};
  std::string script = Gps(kSouthLat, kStartLon) + "ready MenuCreateGame 20\n";
  // A refused game length puts the field back to the last one taken: the default 15 minutes.
  for (const char* length : refusedGameLengths)
    script += std::string("tap MenuCreateGame\ntype ParamMaxGameTimeControl ") + length +
              "\nexpect ParamMaxGameTimeControl 15\ntap ButtonCancelCreateLobby\n";
  for (const Creation& c : creations) {
    script += "tap MenuCreateGame\n";
    for (int i = 0; i < 4; ++i)
      script += std::string("type ") + fields[i] + " " + c.typed[i] + "\n";
    for (int i = 0; i < 4; ++i)
      script += std::string("expect ") + fields[i] + " " + c.shown[i] + "\n";
    script +=
        "tap MenuCreateLobby\nuntil StartButton 30\ndump JoinCodeControl\n"
        "tap ButtonBackFromLobby\n";
  }
  const RunResult r = Start("Ann", script).get();
  ASSERT_EQ(r.status, 0) << r.err << server.log();

  const auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), std::size(creations));
  for (const auto& dump : dumps) {
    const std::string code = dump.at(0)["text"];
    EXPECT_TRUE(code.size() == 11 && code.starts_with("Code: ")) << code;
  }
  EXPECT_EQ(Query("SELECT COUNT(*) FROM games"), "2");
  for (const Creation& c : creations)
    EXPECT_EQ(Query(std::string("SELECT COUNT(*) FROM games WHERE reveal_time || ' ' || "
                                "max_game_time || ' ' || radius || ' ' || head_start = '") +
                    c.stored + "'"),
              "1")
        << c.stored;
}

}  // namespace
}  // namespace pursuit
