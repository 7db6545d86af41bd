// Two pursuit-server instances on one PostgreSQL database, each with its own data folder and
// certificate, and three pursuit-headless players spread over them: the lobby is made across
// both, one hunter switches instance mid-game, the instance with players on it is killed and
// they carry on on the other, and the game ends in the hunters' catch on every screen. Then
// the same behind HAProxy with the shipped contrib/haproxy.cfg.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine_harness.h"
#include "loopback_server.h"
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

std::string StandStill() {
  return Gpx({{kLat, kLon}, {kLat, kLon}});
}
std::string FarNorth() {
  return Gpx({{kLat + 0.0015, kLon}, {kLat + 0.0015, kLon}});
}
std::string East() {
  return Gpx({{kLat, kLon + 0.0016}, {kLat, kLon + 0.0016}});
}
std::string EastToOutlaw() {
  return Gpx({{kLat, kLon + 0.0016}, {kLat, kLon}});
}
// Every screen names the catcher.
constexpr const char* kUntilCaught =
    "until WinnerTeamTxt \"Bounty Hunters\" 90\n"
    "until WinConditionTxt Second 10\n";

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

// Where players and requests go: an instance or the balancer in front, with the folder of its
// players' configuration and the client configuration it serves.
struct Endpoint {
  std::string Url(const std::string& function, const std::string& query) const {
    return client["baseUrl"].get<std::string>() + "/" + function + "?" + query;
  }

  fs::path data;
  nlohmann::json client;
};

// One pursuit-server with a data folder of its own, on the shipped settings but for the load
// balancers it takes the PROXY header from.
struct Instance : Endpoint {
  Instance(const fs::path& dir, const std::string& database,
           const std::vector<std::string>& proxies)
      : Endpoint{dir, {}} {
    fs::create_directories(dir);
    nlohmann::json settings = nlohmann::json::parse(std::ifstream(PURSUIT_SERVER_SETTINGS));
    settings["clientConfig"] = PURSUIT_SHIPPED_CONFIG;
    settings["proxyProtocolFrom"] = proxies;
    std::ofstream(dir / "server.json") << settings.dump();
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{PURSUIT_SERVER, "--listen", "127.0.0.1:0", "--config",
                                 (dir / "server.json").string(), "--data", dir.string(),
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
  // HOST:PORT of its HTTPS listener.
  std::string Address() const {
    const std::string base = client["baseUrl"].get<std::string>().substr(8);
    return base.substr(0, base.find('/'));
  }
  fs::path cert() const { return data / "cert.pem"; }

  std::unique_ptr<ChildProcess> process;
};

// What HAProxy's stats socket says of one server of the backend.
struct ServerState {
  std::string status;  // UP, DOWN, ...
  long current = 0;    // sessions open now
  long total = 0;      // sessions since the start
};

// Debian's HAProxy run on the shipped contrib/haproxy.cfg, in front of `a` and `b`, its
// addresses given through the environment as an operator gives them.
struct Balancer : Endpoint {
  Balancer(const fs::path& dir, const Instance& a, const Instance& b, const fs::path& ca)
      : Endpoint{dir, a.client}, socket(dir / "stats.sock") {
    fs::create_directories(dir);
    const std::string listen = "127.0.0.1:" + std::to_string(testing::UnusedPort());
    client["baseUrl"] = "https://" + listen + "/" +
                        a.client["baseUrl"].get<std::string>().substr(8 + a.Address().size() + 1);
    client["catchHost"] = listen;
    client["caFile"] = ca.string();
    std::ofstream(dir / "player.json") << client.dump(2);
    const std::pair<const char*, std::string> environment[] = {
        {"PURSUIT_LISTEN", listen},
        {"PURSUIT_INSTANCE_A", a.Address()},
        {"PURSUIT_INSTANCE_B", b.Address()},
        {"PURSUIT_INSTANCE_A_CA", a.cert().string()},
        {"PURSUIT_INSTANCE_B_CA", b.cert().string()},
        {"PURSUIT_HAPROXY_SOCKET", socket.string()}};
    for (const auto& [name, value] : environment)
      ::setenv(name, value.c_str(), 1);
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{PURSUIT_HAPROXY, "-db", "-f", PURSUIT_HAPROXY_CONFIG},
        dir / "out.txt", dir / "err.txt");
  }

  // `show stat` on the admin socket, by server name; empty while HAProxy is not there yet.
  std::map<std::string, ServerState> Servers() const {
    std::map<std::string, ServerState> servers;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return servers;
    }
    const std::string command = "show stat\n";
    std::string csv;
    if (::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size())) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        csv.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // pxname,svname,qcur,qmax,scur,smax,slim,stot,...,status (the 18th field)
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');)
        fields.push_back(cell);
      if (fields.size() > 17 && fields[0] == "instances" && fields[1] != "BACKEND")
        servers[fields[1]] = {fields[17], std::stol(fields[4]), std::stol(fields[7])};
    }
    return servers;
  }

  // Waits until HAProxy's checks say `status` of server `name`.
  bool Until(const std::string& name, const std::string& status) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto servers = Servers();
      if (const auto s = servers.find(name); s != servers.end() && s->second.status == status)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  fs::path socket;
  std::unique_ptr<ChildProcess> process;
};

class InstancesEndToEndTest : public ::testing::Test {
 protected:
  // Both instances, taking the PROXY header from `proxies`.
  void StartInstances(const std::vector<std::string>& proxies) {
    a = std::make_unique<Instance>(dir.path() / "a", schema.url(), proxies);
    b = std::make_unique<Instance>(dir.path() / "b", schema.url(), proxies);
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
  Player Play(const std::string& name, const Endpoint& instance, const std::string& playerId,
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

  // Makes the lobby of three and starts the game: its six requests go through `via` in turn.
  void MakeTheGame(const std::vector<const Endpoint*>& via) {
    const std::string ca = bundle.string();
    const nlohmann::json params = {
        {"paramRevealTime", "5"}, {"paramMaxGameTime", "600"},   {"paramGameRadius", "500"},
        {"paramMaxPlayers", "3"}, {"paramGameMode", "0"},        {"paramHeadStart", "3"},
        {"paramCenterLat", "55"}, {"paramCenterLong", "12"},     {"paramCenterX", "0"},
        {"paramCenterY", "0"},    {"paramCreatedBy", "T3V0bGF3"}};
    std::size_t next = 0;
    const auto at = [&]() -> const Endpoint& { return *via[next++ % via.size()]; };
    HttpResult created = Fetch(at().Url("CreateNewGame", std::string("playerId=") + kOutlaw), ca,
                               params.dump(), true);
    ASSERT_EQ(created.status, 200) << created.body;
    const nlohmann::json game = nlohmann::json::parse(created.body);
    gameId = game["gameId"].get<std::string>();
    const std::string code = game["gameKey"].get<std::string>();
    const nlohmann::json joins[] = {
        {{"PlayerID", kOutlaw}, {"Type", "1"}, {"PlayerName", "T3V0bGF3"}},
        {{"PlayerID", kHunter1}, {"Type", "0"}, {"PlayerName", "Rmlyc3Q="}},
        {{"PlayerID", kHunter2}, {"Type", "0"}, {"PlayerName", kHunter2Name}},
    };
    for (const nlohmann::json& body : joins) {
      HttpResult joined = Fetch(at().Url("JoinGame", "gameKey=" + code), ca, body.dump(), true);
      ASSERT_EQ(joined.status, 200) << joined.body;
      EXPECT_NE(joined.body.find(gameId), std::string::npos) << joined.body;
    }
    ASSERT_EQ(
        Fetch(at().Url("SendSetOutlaw", "gameId=" + gameId + "&playerId=" + kOutlaw), ca).status,
        200);
    ASSERT_EQ(Fetch(at().Url("SendUpdateGameStatus",
                             "gameId=" + gameId + "&status=1&playerId=" + kOutlaw),
                    ca)
                  .status,
              200);
  }

  // The game over in the second hunter's catch, its end written once.
  void ExpectTheCatchWrittenOnce() {
    PgConnection db = Database();
    PgResult over =
        db.Exec("SELECT status, winner_team, winner_player FROM games WHERE id = '" + gameId + "'");
    ASSERT_EQ(over.Rows(), 1);
    EXPECT_EQ(over.Int(0, 0), 2);
    EXPECT_EQ(over.Text(0, 1), "bountyHunters");
    EXPECT_EQ(over.Text(0, 2), kHunter2Name);
    PgResult stats = db.Exec(
        "SELECT sum(played_outlaw), sum(played_bounty_hunter), sum(won_bounty_hunter) FROM stats");
    EXPECT_EQ(stats.Int(0, 0), 1);
    EXPECT_EQ(stats.Int(0, 1), 2);
    EXPECT_EQ(stats.Int(0, 2), 2);
  }

  testing::TempDir dir;
  testing::PgTestSchema schema;
  std::unique_ptr<Instance> a, b;
  fs::path bundle = dir.path() / "both-certificates.pem";
  std::string gameId;
  int runs = 0;
};

TEST_F(InstancesEndToEndTest, AWholeGameAcrossTwoInstancesOneOfThemKilled) {
  StartInstances({});
  const std::string ca = bundle.string();
  // The lobby, request by request on alternating instances.
  MakeTheGame({a.get(), b.get(), a.get(), b.get(), b.get(), a.get()});

  const std::string standStill = StandStill(), farNorth = FarNorth(), east = East(),
                    eastToOutlaw = EastToOutlaw();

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

  ExpectTheCatchWrittenOnce();
  // A, which saw it all, answers the end of the game with every path.
  HttpResult end = Fetch(a->Url("GetPlayerData", "gameId=" + gameId + "&trace=1"), ca);
  ASSERT_EQ(end.status, 200);
  EXPECT_NE(end.body.find("\"gameWinnerTeam\":\"bountyHunters\""), std::string::npos) << end.body;
}

// Three players through HAProxy, which opens every connection with a PROXY header; the
// instance serving some of them is killed mid-game. Their
// next requests go through the other, HAProxy's checks take the dead one out, and every
// position answered before is still there at the end.
TEST_F(InstancesEndToEndTest, AGameThroughHAProxyGoesOnWhenAnInstanceIsKilled) {
  // HAProxy passes each client's address; its checks say they are its own (LOCAL).
  StartInstances({"127.0.0.1"});
  const Balancer front(dir.path() / "haproxy", *a, *b, bundle);
  ASSERT_TRUE(front.Until("a", "UP") && front.Until("b", "UP"))
      << ReadFile(dir.path() / "haproxy" / "err.txt")
      << ReadFile(dir.path() / "haproxy" / "out.txt");
  MakeTheGame({&front});

  auto outlaw = Play("outlaw", front, kOutlaw, StandStill(), kUntilCaught);
  auto hunter1 = Play("hunter1", front, kHunter1, FarNorth(), kUntilCaught);
  // The catch comes well after the kill below: the game must go on through the survivor.
  auto catcher = Play("hunter2", front, kHunter2, EastToOutlaw(),
                      "wait 25\n"
                      "tap CatchButton\n" +
                          std::string(kUntilCaught));

  // Mid-game: every player's position is in; kill the instance holding players' connections.
  const std::string pointsOf =
      "SELECT count(DISTINCT player_id) FROM trace_points WHERE game_id = '" + gameId + "'";
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       Database().Exec(pointsOf).Int(0, 0) < 3 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(Database().Exec(pointsOf).Int(0, 0), 3);
  const auto before = front.Servers();
  ASSERT_GT(before.at("a").total, 0) << "HAProxy sent nothing to a";
  ASSERT_GT(before.at("b").total, 0) << "HAProxy sent nothing to b";
  const bool killB = before.at("b").current > 0 || before.at("a").current == 0;
  Instance& dead = killB ? *b : *a;
  const std::string deadName = killB ? "b" : "a", aliveName = killB ? "a" : "b";
  ASSERT_GT(before.at(deadName).current, 0) << "no player on either instance";
  PgConnection db = Database();
  const PgResult answered =
      db.Exec("SELECT seq FROM trace_points WHERE game_id = '" + gameId + "' ORDER BY seq");
  const std::int64_t killedAt = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
  dead.process->Kill();
  EXPECT_TRUE(front.Until(deadName, "DOWN"));
  EXPECT_EQ(front.Servers().at(aliveName).status, "UP");

  ExpectCleanRun(catcher, "the catching hunter", 120);
  ExpectCleanRun(hunter1, "the other hunter", 120);
  ExpectCleanRun(outlaw, "the Outlaw", 120);
  ExpectTheCatchWrittenOnce();
  EXPECT_GT(db.Exec("SELECT ended_at FROM games WHERE id = '" + gameId + "'").Int(0, 0), killedAt)
      << "the game ended before the kill";
  // Every position stored before the kill is still there, and more came after it.
  std::string seqs;
  for (int i = 0; i < answered.Rows(); ++i)
    seqs += (seqs.empty() ? "" : ",") + answered.Text(i, 0);
  EXPECT_EQ(db.Exec("SELECT count(*) FROM trace_points WHERE seq IN (" + seqs + ")").Int(0, 0),
            answered.Rows());
  EXPECT_GT(db.Exec("SELECT count(*) FROM trace_points WHERE game_id = '" + gameId + "'").Int(0, 0),
            answered.Rows());
  // HAProxy's headers, its checks' among them, were all taken.
  const Instance& alive = killB ? *a : *b;
  EXPECT_EQ(ReadFile(alive.data / "err.txt").find("dropped a connection from proxy"),
            std::string::npos)
      << ReadFile(alive.data / "err.txt");
}

}  // namespace
}  // namespace pursuit
