// Watchers of a game that pursuit-bots play on the real pursuit-server over TLS, each a real
// engine with the real scenes and libcurl: one opens the watch link while the game is in its
// lobby or head start, one comes in between two reveals. Neither sends anything but the reads a
// watcher needs (no position, though the device has one), and neither shows the Outlaw anywhere
// but where it was at a reveal, until the game is over; then the paths and the replay are there.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine_harness.h"
#include "game/client_script.h"
#include "game/player_controller.h"
#include "location/gps.h"
#include "menu/session.h"
#include "platform/curl/curl_http_client.h"
#include "platform/file_preference_store.h"
#include "platform/headless/headless_device.h"
#include "platform/map_view.h"
#include "platform/text.h"
#include "protocol/client_config.h"
#include "protocol/date_time.h"
#include "scenes/scene_list.h"
#include "scenes/watch_scene.h"
#include "server_process.h"

namespace pursuit {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The game the bots make: a reveal every kReveal seconds after a head start of kHeadStart.
constexpr int kHeadStart = 6;
constexpr int kReveal = 6;

// Every request a client sends, kept; the requests go on to the real client.
class RecordingHttpClient : public HttpClient {
 public:
  explicit RecordingHttpClient(HttpClient& real) : real_(real) {}
  std::unique_ptr<HttpCall> Send(HttpRequest request) override {
    sent.push_back(request.method + " " + request.url);
    return real_.Send(std::move(request));
  }
  void Poll() override { real_.Poll(); }
  std::size_t InFlight() const override { return real_.InFlight(); }

  std::vector<std::string> sent;

 private:
  HttpClient& real_;
};

// The Outlaw's marker as one frame showed it.
struct Seen {
  UtcInstant at;
  bool shown = false;
  Vec3 position;
};

// A watcher's page: an engine with the program's scenes on a device that has a position.
class Watcher {
 public:
  Watcher(const ClientConfig& config, HttpClient& http, const std::filesystem::path& prefs)
      : prefs_(prefs, log_), recording_(http) {
    device_.SetFix({0, 52.09f, 5.12f, 0, 5, 5});
    engine_ = std::make_unique<Engine>(Services{
        clock_, log_, device_, device_, device_, device_, prefs_, recording_, {1920, 1080}});
    engine_->scenes().SetOperationFrames(3);
    RegisterScenes(engine_->scenes(), config);
  }

  void Open(const std::string& key) {
    // The location service runs, as on a phone that has been in the menu: a watcher must still
    // report nothing.
    device_.Start();
    Session::Of(*engine_).watchKey = key;
    engine_->scenes().LoadSceneAsync(kWatchScene);
  }

  void Frame() {
    engine_->Frame();
    ClientScript* client = engine_->FindObjectOfType<ClientScript>();
    if (!client)
      return;
    gameOver = client->gameOver;
    if (GameObject* news = engine_->Find("GameCanvas/newsText"))
      if (const Text* text = news->GetComponent<Text>(); text && !text->text.empty())
        news_.insert(text->text);
    for (const Handle<PlayerController>& h : client->players) {
      const PlayerController* marker = h;
      if (!marker || marker->playerType != PlayerType::outlaw)
        continue;
      const Seen s{engine_->time().utcNow, marker->gameObject().activeInHierarchy(),
                   marker->transform().position()};
      if (!gameOver)
        seen.push_back(s);
    }
  }

  Engine& engine() { return *engine_; }
  // What the watch link's first screen says.
  std::string Message() const {
    GameObject* o = engine_->Find("WatchText");
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : std::string();
  }
  const std::vector<std::string>& sent() const { return recording_.sent; }

  std::vector<Seen> seen;
  bool gameOver = false;
  const std::set<std::string>& news() const { return news_; }

 private:
  SystemClock clock_;
  DebugLog log_{2000, false};
  HeadlessDevice device_{{}};
  FilePreferenceStore prefs_;
  RecordingHttpClient recording_;
  std::unique_ptr<Engine> engine_;
  std::set<std::string> news_;
};

// The name of the function a request calls: "GetPlayerData" of ".../api/GetPlayerData?gameId=".
std::string FunctionOf(const std::string& request) {
  const auto query = request.find('?');
  const auto slash = request.rfind('/', query);
  return request.substr(slash + 1, query - slash - 1);
}

double Seconds(UtcInstant a, UtcInstant b) {
  return std::chrono::duration<double>(a - b).count();
}

// A GET through a real client, waited for.
std::string Fetch(HttpClient& http, const std::string& url) {
  auto call = http.Send({"GET", url, {}, "", 10});
  const auto until = Clock::now() + std::chrono::seconds(15);
  while (!call->Done() && Clock::now() < until) {
    http.WaitForActivity(0.05);
    http.Poll();
  }
  return call->Done() ? call->Response().body : "";
}

// The Outlaw's position in the game state as the server answered it, and when: what the test
// itself reads, beside the watchers, several times a poll period.
struct Answered {
  UtcInstant at;
  float latitude = 0;
  float longitude = 0;
};

class OutlawReader {
 public:
  OutlawReader(HttpClient& http, std::string url) : http_(http), url_(std::move(url)) {}
  void Poll(UtcInstant now) {
    if (call_ && call_->Done()) {
      const json game = json::parse(call_->Response().body, nullptr, false);
      if (game.is_object() && game["Players"].is_array())
        for (const json& p : game["Players"])
          if (p["playertype"] == 1)
            answers.push_back({now, p["latitude"].get<float>(), p["longitude"].get<float>()});
      call_.reset();
    }
    if (!call_ && Seconds(now, sent_) > 0.2) {
      sent_ = now;
      call_ = http_.Send({"GET", url_, {}, "", 4});
    }
  }
  std::vector<Answered> answers;

 private:
  HttpClient& http_;
  std::string url_;
  std::unique_ptr<HttpCall> call_;
  UtcInstant sent_ = kEarliestDateTime;
};

float Distance(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The real server on a data folder of its own, and the client configuration it wrote.
class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.log(); }

  testing::TempDir dir;
  testing::ServerProcess server{PURSUIT_SERVER, PURSUIT_SERVER_SETTINGS, dir.path() / "data"};
  std::optional<ClientConfig> loaded;
  const ClientConfig& Config() {
    if (!loaded)
      loaded = LoadClientConfig(server.clientConfig());
    return *loaded;
  }

  // Three bots; the first creates the game and starts it once `startPlayers` are in. Returns
  // the game's code, or "" when none was made in time.
  std::string StartBots(int startPlayers) {
    bots = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{PURSUIT_BOTS,
                                 "--config",
                                 server.clientConfig().string(),
                                 "--bots",
                                 "3",
                                 "--create",
                                 "--start-players",
                                 std::to_string(startPlayers),
                                 "--head-start",
                                 std::to_string(kHeadStart),
                                 "--reveal",
                                 std::to_string(kReveal),
                                 "--minutes",
                                 "1",
                                 "--radius",
                                 "150",
                                 "--speed",
                                 "3",
                                 "--seed",
                                 "11"},
        dir.path() / "bots.out", dir.path() / "bots.err");
    std::smatch created;
    for (const auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
      const std::string out = testing::ReadFile(dir.path() / "bots.out");
      if (std::regex_search(out, created, std::regex("created game ([A-Z0-9]+)")))
        return created[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

  std::unique_ptr<testing::ChildProcess> bots;
};

TEST_F(WatcherTest, AWatcherReadsOnlyAndSeesTheOutlawOnlyAtReveals) {
  const ClientConfig& config = Config();
  CurlHttpClient http({"Pursuit/test", config.caFile, config.maxBodyBytes});

  const std::string code = StartBots(3);
  ASSERT_FALSE(code.empty()) << testing::ReadFile(dir.path() / "bots.out");

  // The first watcher at once; the second halfway between the first and the second reveal.
  Watcher early(config, http, dir.path() / "early.json");
  Watcher late(config, http, dir.path() / "late.json");
  early.Open(code);
  bool lateOpen = false;
  std::unique_ptr<OutlawReader> truth;
  const auto until = Clock::now() + std::chrono::seconds(120);
  auto panelShown = [](Watcher& w) {
    GameObject* panel = w.engine().Find("GameOverPanel");
    return panel && panel->activeInHierarchy();
  };
  while (Clock::now() < until && !(panelShown(early) && lateOpen && panelShown(late))) {
    early.Frame();
    const std::string& gameId = Session::Of(early.engine()).joinedGameId;
    if (!truth && !gameId.empty())
      truth = std::make_unique<OutlawReader>(
          http, config.baseUrl + "/GetPlayerData?gameId=" + gameId + "&trace=0");
    if (truth) {
      http.Poll();
      truth->Poll(early.engine().time().utcNow);
    }
    if (lateOpen) {
      late.Frame();
    } else if (const UtcInstant start = Session::Of(early.engine()).startTime;
               start != kEarliestDateTime &&
               Seconds(early.engine().time().utcNow, start) > kHeadStart + 1.5 * kReveal) {
      late.Open(code);
      lateOpen = true;
    }
    http.WaitForActivity(0.005);
  }
  ASSERT_TRUE(panelShown(early) && panelShown(late)) << testing::ReadFile(dir.path() / "bots.out");
  ASSERT_TRUE(GPS::Available(early.engine()) && GPS::Available(late.engine()));

  // Reads alone, and of no other kind than these; the look-up asked at most once a period.
  const std::set<std::string> reads{"WatchGame", "GetPlayerData", "GetItems", "GetParameters"};
  for (Watcher* w : {&early, &late}) {
    int lookUps = 0;
    for (const std::string& request : w->sent()) {
      EXPECT_EQ(request.rfind("GET ", 0), 0u) << request;
      EXPECT_TRUE(reads.contains(FunctionOf(request))) << request;
      lookUps += FunctionOf(request) == "WatchGame" ? 1 : 0;
    }
    EXPECT_GE(lookUps, 1);
  }

  // The game's start, from the server; the Outlaw's answered positions on the watchers' map.
  const json game =
      json::parse(Fetch(http, config.baseUrl + "/GetPlayerData?gameId=" +
                                  Session::Of(early.engine()).joinedGameId + "&trace=0"),
                  nullptr, false);
  ASSERT_TRUE(game.is_object());
  const auto start = ParseGameClock(game.value("gameStarted", ""));
  ASSERT_TRUE(start);
  const MapView* map = early.engine().FindObjectOfType<MapView>();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(truth);
  ASSERT_GT(truth->answers.size(), 50u);

  // The reveal at or before `t`: -1 in the head start.
  const auto revealBefore = [&](UtcInstant t) {
    return static_cast<int>(std::floor((Seconds(t, *start) - kHeadStart) / kReveal));
  };
  const auto revealAt = [&](int k) {
    return *start + std::chrono::seconds(kHeadStart + k * kReveal);
  };
  for (Watcher* w : {&early, &late}) {
    SCOPED_TRACE(w == &early ? "the early watcher" : "the late watcher");
    ASSERT_FALSE(w->seen.empty());
    // A reveal after the marker came is needed before it shows.
    const int firstSeen = revealBefore(w->seen.front().at);
    std::set<int> revealsShown;
    std::optional<Vec3> shownThisPeriod;
    int period = -2;
    for (const Seen& s : w->seen) {
      const int k = revealBefore(s.at);
      if (k != period) {
        period = k;
        shownThisPeriod.reset();
      }
      if (!s.shown)
        continue;
      ASSERT_GT(k, firstSeen) << "shown at " << FormatIsoDateTime(s.at)
                              << " before any reveal since the page came";
      // Where the server put the Outlaw round that reveal: in the answers from just before it
      // to one poll period and a little after it. Until that answer came, the one before.
      float nearest = 1e9f;
      for (const int j : {k, k - 1}) {
        if (j < k && Seconds(s.at, revealAt(k)) > 2.5)
          continue;
        for (const Answered& a : truth->answers) {
          const double after = Seconds(a.at, revealAt(j));
          if (after > -1 && after < 2.5)
            nearest = std::min(
                nearest, Distance(s.position, map->GeoToWorldPosition(a.latitude, a.longitude)));
        }
      }
      EXPECT_LT(nearest, 0.05f) << "shown at " << FormatIsoDateTime(s.at)
                                << " away from where the reveal saw it";
      // And it stays there until the next reveal.
      if (Seconds(s.at, revealAt(k)) > 3) {
        if (!shownThisPeriod)
          shownThisPeriod = s.position;
        EXPECT_LT(Distance(*shownThisPeriod, s.position), 0.01f)
            << "moved between reveals at " << FormatIsoDateTime(s.at);
      }
      revealsShown.insert(k);
    }
    EXPECT_GE(revealsShown.size(), 1u);
  }

  // The news the hunters get, not the Outlaw's.
  EXPECT_TRUE(early.news().contains("GO catch the Outlaw!"));
  for (Watcher* w : {&early, &late})
    EXPECT_FALSE(w->news().contains("Run away from Bounty Hunters!"));

  // Over: the paths are drawn and the replay is offered.
  for (Watcher* w : {&early, &late}) {
    EXPECT_NE(w->engine().Find("ReplayButton"), nullptr);
    EXPECT_EQ(w->engine().Find("JoinNewGameButton"), nullptr);
    EXPECT_EQ(w->engine().Find("CatchButton"), nullptr);
  }
  EXPECT_TRUE(bots->Wait(std::chrono::seconds(30)));

  // The shared result's link names the game by its id: it opens the game over, whole, with the
  // Outlaw, every path and the replay.
  Watcher later(config, http, dir.path() / "later.json");
  later.Open(Session::Of(early.engine()).joinedGameId);
  auto distances = [&later] {
    GameObject* o = later.engine().Find("GameOverPanel/PlayerDistanceLeft");
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : std::string();
  };
  for (const auto by = Clock::now() + std::chrono::seconds(20);
       Clock::now() < by && !(panelShown(later) && !distances().empty());) {
    later.Frame();
    http.WaitForActivity(0.005);
  }
  ASSERT_TRUE(panelShown(later));
  EXPECT_NE(distances().find("Bot 3"), std::string::npos) << distances();
  EXPECT_NE(later.engine().Find("ReplayButton"), nullptr);
  bool outlawShown = false;
  for (const PlayerController* m : later.engine().FindObjectsOfType<PlayerController>())
    outlawShown = outlawShown || m->playerType == PlayerType::outlaw;
  EXPECT_TRUE(outlawShown);
}

// A game in its lobby: the page says it has not started, asks again once a lobby period, and is
// not one of the game's players.
TEST_F(WatcherTest, AGameInItsLobbyIsWaitedFor) {
  const ClientConfig& config = Config();
  CurlHttpClient http({"Pursuit/test", config.caFile, config.maxBodyBytes});
  // Started only with a fourth player, who never comes.
  const std::string code = StartBots(4);
  ASSERT_FALSE(code.empty()) << testing::ReadFile(dir.path() / "bots.out");
  Watcher watcher(config, http, dir.path() / "prefs.json");
  watcher.Open(code);
  const auto waiting = "Game " + code + " has not started yet. Its map shows here once it starts.";
  for (const auto until = Clock::now() + std::chrono::seconds(20);
       Clock::now() < until && watcher.Message() != waiting;) {
    watcher.Frame();
    http.WaitForActivity(0.005);
  }
  ASSERT_EQ(watcher.Message(), waiting);
  const std::size_t before = watcher.sent().size();
  for (const auto until = Clock::now() + std::chrono::seconds(4); Clock::now() < until;) {
    watcher.Frame();
    http.WaitForActivity(0.005);
  }
  // One a second (the configured period), give or take the edges of the stretch.
  const std::size_t asked = watcher.sent().size() - before;
  EXPECT_GE(asked, 3u);
  EXPECT_LE(asked, 5u);
  for (const std::string& request : watcher.sent())
    EXPECT_EQ(FunctionOf(request), "WatchGame") << request;
  ASSERT_NE(watcher.engine().scenes().GetActiveScene(), nullptr);
  EXPECT_EQ(watcher.engine().scenes().GetActiveScene()->name(), kWatchScene);

  // The lobby lists the three bots alone.
  const json game =
      json::parse(Fetch(http, config.baseUrl + "/WatchGame?gameKey=" + code), nullptr, false);
  ASSERT_TRUE(game.is_object());
  const json players = json::parse(
      Fetch(http, config.baseUrl + "/GetPlayersInGame?gameId=" + game["gameId"].get<std::string>()),
      nullptr, false);
  ASSERT_TRUE(players.is_object());
  EXPECT_EQ(players["playerIds"].size(), 3u) << players.dump();
}

// A code that names no game says so on the page and stops asking; nothing is written.
TEST_F(WatcherTest, ACodeOfNoGameIsSaidPlainly) {
  const ClientConfig& config = Config();
  CurlHttpClient http({"Pursuit/test", config.caFile, config.maxBodyBytes});
  Watcher watcher(config, http, dir.path() / "prefs.json");
  watcher.Open("NOGAME");
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until && watcher.Message().find("No game") == std::string::npos) {
    watcher.Frame();
    http.WaitForActivity(0.005);
  }
  EXPECT_EQ(watcher.Message(),
            "No game has the code NOGAME. Check the link, or ask for a new one.");
  const std::size_t asked = watcher.sent().size();
  for (int i = 0; i < 200; ++i) {
    watcher.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(watcher.sent().size(), asked);
  EXPECT_EQ(asked, 1u);
}

}  // namespace
}  // namespace pursuit
