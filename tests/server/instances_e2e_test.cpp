// Two pursuit-server instances on one PostgreSQL database, each with its own data folder and
// certificate, and three pursuit-headless players spread over them: the lobby is made across
// both, one hunter switches instance mid-game, the instance with players on it is killed and
// they carry on on the other, and the game ends in the hunters' catch on every screen.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine_harness.h"
#include "pg_test_schema.h"
#include "store/pg_connection.h"

namespace pursuit {
namespace {

using testing::ChildProcess;
using testing::ReadFile;
namespace fs = std::filesystem;

constexpr const char* kOutlaw = "a0000000-0000-4000-8000-000000000001";
constexpr const char* kHunter1 = "a0000000-0000-4000-8000-000000000002";
constexpr const char* kHunter2 = "a0000000-0000-4000-8000-000000000003";
constexpr const char* kHunter2Name = "U2Vjb25k";  // "Second"

// The play area's centre, where the Outlaw stands.
constexpr double kLat = 55.0;
constexpr double kLon = 12.0;

std::string Gpx(const std::vector<std::pair<double, double>>& points) {
  std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  for (const auto& [lat, lon] : points)
    gpx += "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>\n";
  return gpx + "</trkseg></trk></gpx>\n";
}

struct HttpResult {
  long status = 0;
  std::string body;
};

HttpResult Fetch(const std::string& url, const std::string& caFile,
                 const std::string& postBody = "", bool post = false) {
  HttpResult r;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(
      curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
      });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &r.body);
  if (post) {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody.c_str());
  }
  if (curl_easy_perform(curl.get()) == CURLE_OK)
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.status);
  return r;
}

// One pursuit-server with a data folder of its own.
struct Instance {
  Instance(const fs::path& dir, const std::string& database) : data(dir) {
    fs::create_directories(dir);
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{PURSUIT_SERVER, "--listen", "127.0.0.1:0", "--data", dir.string(),
                                 "--database", database},
        dir / "out.txt", dir / "err.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(dir / "client.json") && process->Running() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!fs::exists(dir / "client.json"))
      throw std::runtime_error("pursuit-server did not start: " + ReadFile(dir / "err.txt"));
    client = nlohmann::json::parse(ReadFile(dir / "client.json"));
  }
  std::string Url(const std::string& function, const std::string& query) const {
    return client["baseUrl"].get<std::string>() + "/" + function + "?" + query;
  }
  fs::path cert() const { return data / "cert.pem"; }

  fs::path data;
  std::unique_ptr<ChildProcess> process;
  nlohmann::json client;
};

class InstancesEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = std::make_unique<Instance>(dir.path() / "a", schema.url());
    b = std::make_unique<Instance>(dir.path() / "b", schema.url());
    // One bundle that trusts both certificates, for every client configuration.
    std::ofstream(bundle) << ReadFile(a->cert()) << ReadFile(b->cert());
    for (Instance* i : {a.get(), b.get()}) {
      nlohmann::json config = i->client;
      config["caFile"] = bundle.string();
      std::ofstream(i->data / "player.json") << config.dump(2);
    }
  }

  struct Player {
    std::unique_ptr<ChildProcess> process;
    fs::path folder;
  };

  // A player's process on `instance`, straight into the game as its id.
  Player Play(const std::string& name, const Instance& instance, const std::string& playerId,
              const std::string& track, const std::string& script) {
    const fs::path folder = dir.path() / (name + std::to_string(++runs));
    fs::create_directories(folder);
    std::ofstream(folder / "track.gpx") << track;
    std::ofstream(folder / "script.txt") << "set MenuScript.joinedGameId " << gameId << "\n"
                                         << "set ClientScript.ID " << playerId << "\n"
                                         << "load GameScene\n"
                                         << script;
    auto process = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            PURSUIT_HEADLESS, "--config", (instance.data / "player.json").string(), "--prefs",
            (folder / "prefs.json").string(), "--track", (folder / "track.gpx").string(),
            "--track-speed", "20", "--device-name", name, "--script",
            (folder / "script.txt").string()},
        folder / "out.txt", folder / "err.txt");
    return {std::move(process), folder};
  }

  static void ExpectCleanRun(Player& p, const std::string& name, int seconds) {
    const std::optional<int> status = p.process->Wait(std::chrono::seconds(seconds));
    std::string err = ReadFile(p.folder / "err.txt");
    if (err.size() > 4000)
      err = err.substr(err.size() - 4000);
    EXPECT_EQ(status, 0) << name << " did not finish cleanly:\n" << err;
  }

  PgConnection Database() const { return PgConnection(schema.url()); }

  testing::TempDir dir;
  testing::PgTestSchema schema;
  std::unique_ptr<Instance> a, b;
  fs::path bundle = dir.path() / "both-certificates.pem";
  std::string gameId;
  int runs = 0;
};

TEST_F(InstancesEndToEndTest, AWholeGameAcrossTwoInstancesOneOfThemKilled) {
  const std::string ca = bundle.string();
  // The lobby, request by request on alternating instances.
  const nlohmann::json params = {
      {"paramRevealTime", "5"}, {"paramMaxGameTime", "600"},   {"paramGameRadius", "500"},
      {"paramMaxPlayers", "3"}, {"paramGameMode", "0"},        {"paramHeadStart", "3"},
      {"paramCenterLat", "55"}, {"paramCenterLong", "12"},     {"paramCenterX", "0"},
      {"paramCenterY", "0"},    {"paramCreatedBy", "T3V0bGF3"}};
  HttpResult created =
      Fetch(a->Url("CreateNewGame", std::string("playerId=") + kOutlaw), ca, params.dump(), true);
  ASSERT_EQ(created.status, 200) << created.body;
  const nlohmann::json game = nlohmann::json::parse(created.body);
  gameId = game["gameId"].get<std::string>();
  const std::string code = game["gameKey"].get<std::string>();
  const std::pair<const Instance*, nlohmann::json> joins[] = {
      {b.get(), {{"PlayerID", kOutlaw}, {"Type", "1"}, {"PlayerName", "T3V0bGF3"}}},
      {a.get(), {{"PlayerID", kHunter1}, {"Type", "0"}, {"PlayerName", "Rmlyc3Q="}}},
      {b.get(), {{"PlayerID", kHunter2}, {"Type", "0"}, {"PlayerName", kHunter2Name}}},
  };
  for (const auto& [instance, body] : joins) {
    HttpResult joined = Fetch(instance->Url("JoinGame", "gameKey=" + code), ca, body.dump(), true);
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_NE(joined.body.find(gameId), std::string::npos) << joined.body;
  }
  ASSERT_EQ(Fetch(b->Url("SendSetOutlaw", "gameId=" + gameId + "&playerId=" + kOutlaw), ca).status,
            200);
  ASSERT_EQ(
      Fetch(a->Url("SendUpdateGameStatus", "gameId=" + gameId + "&status=1&playerId=" + kOutlaw),
            ca)
          .status,
      200);

  const std::string standStill = Gpx({{kLat, kLon}, {kLat, kLon}});
  const std::string farNorth = Gpx({{kLat + 0.0015, kLon}, {kLat + 0.0015, kLon}});
  const std::string east = Gpx({{kLat, kLon + 0.0016}, {kLat, kLon + 0.0016}});
  const std::string eastToOutlaw = Gpx({{kLat, kLon + 0.0016}, {kLat, kLon}});
  // Every screen names the catcher.
  constexpr const char* kUntilCaught =
      "until WinnerTeamTxt \"Bounty Hunters\" 90\n"
      "until WinConditionTxt Second 10\n";

  auto outlaw = Play("outlaw", *a, kOutlaw, standStill, kUntilCaught);
  auto hunter1 = Play("hunter1", *b, kHunter1, farNorth, "wait 600\n");
  // The second hunter plays a while on A, then goes on on B: another instance, the same game.
  auto onA = Play("hunter2", *a, kHunter2, east, "wait 6\nquit\n");
  ExpectCleanRun(onA, "hunter2 on A", 60);
  auto onB = Play("hunter2", *b, kHunter2, east, "wait 4\nquit\n");
  ExpectCleanRun(onB, "hunter2 on B", 60);
  {
    // Both instances wrote its path into the one database.
    PgConnection db = Database();
    PgResult points = db.Exec("SELECT count(*) FROM trace_points WHERE player_id = '" +
                              std::string(kHunter2) + "'");
    EXPECT_GE(points.Int(0, 0), 6);
  }

  // B dies as a crashed machine would; the players it served move to A.
  b->process->Kill();
  hunter1.process->Kill();
  hunter1 = Play("hunter1", *a, kHunter1, farNorth, kUntilCaught);
  auto catcher = Play("hunter2", *a, kHunter2, eastToOutlaw,
                      // About 100 m at 20 m/s: there in 5 s, caught once its position is in.
                      "wait 10\n"
                      "tap CatchButton\n" +
                          std::string(kUntilCaught));
  ExpectCleanRun(catcher, "the catching hunter", 120);
  ExpectCleanRun(hunter1, "the other hunter", 120);
  ExpectCleanRun(outlaw, "the Outlaw", 120);

  PgConnection db = Database();
  PgResult over =
      db.Exec("SELECT status, winner_team, winner_player FROM games WHERE id = '" + gameId + "'");
  ASSERT_EQ(over.Rows(), 1);
  EXPECT_EQ(over.Int(0, 0), 2);
  EXPECT_EQ(over.Text(0, 1), "bountyHunters");
  EXPECT_EQ(over.Text(0, 2), kHunter2Name);
  // The end of the game was written once.
  PgResult stats = db.Exec(
      "SELECT sum(played_outlaw), sum(played_bounty_hunter), sum(won_bounty_hunter) FROM stats");
  EXPECT_EQ(stats.Int(0, 0), 1);
  EXPECT_EQ(stats.Int(0, 1), 2);
  EXPECT_EQ(stats.Int(0, 2), 2);
  // A, which saw it all, answers the end of the game with every path.
  HttpResult end = Fetch(a->Url("GetPlayerData", "gameId=" + gameId + "&trace=1"), ca);
  ASSERT_EQ(end.status, 200);
  EXPECT_NE(end.body.find("\"gameWinnerTeam\":\"bountyHunters\""), std::string::npos) << end.body;
}

}  // namespace
}  // namespace pursuit
