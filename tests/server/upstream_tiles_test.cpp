// Tiles from an upstream on loopback that counts its fetches: one fetch per tile however many
// ask at once, at most two fetches at a time, a restart that fetches nothing it has, nothing
// fetched outside the play areas or the levels set, a bounded cache, the upstream's lifetime
// kept, and the API key in nothing a client gets nor in the log.
#include "tiles/upstream_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "answer_header.h"
#include "engine_harness.h"
#include "http/served_client_config.h"
#include "loopback_server.h"
#include "tiles/tile_service.h"

namespace pursuit {
namespace {

using testing::Header;

using namespace std::chrono_literals;

constexpr const char* kKey = "s3cret-Key_42";
// A play area round a park in Copenhagen: the level-15 tile 17528/10256 holds its centre.
const PlayArea kPark{55.6764, 12.5688, 300};
constexpr const char* kParkTile = "/tiles/15/17528/10256.png";
constexpr const char* kFarTile = "/tiles/15/0/0.png";

std::string PngNamed(const std::string& path) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + "tile " + path;
}

// The upstream: counts fetches per path, the most at once, and the User-Agents it saw; holds
// every answer while the gate is shut.
class Upstream {
 public:
  Upstream() {
    server.routes().Get(R"(/t/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req,
                                                               httplib::Response& res) {
      const std::string path =
          "/" + req.matches[1].str() + "/" + req.matches[2].str() + "/" + req.matches[3].str();
      std::unique_lock hold(lock);
      ++fetches[path];
      agents.insert(req.get_header_value("User-Agent"));
      mostAtOnce = std::max(mostAtOnce, ++atOnce);
      changed.notify_all();
      changed.wait(hold, [&] { return open; });
      --atOnce;
      if (req.get_param_value("key") != kKey) {
        res.status = 403;
        return;
      }
      if (const auto a = answers.find(path); a != answers.end()) {
        res.status = a->second.status;
        if (!a->second.cacheControl.empty())
          res.set_header("Cache-Control", a->second.cacheControl);
        res.set_content(a->second.body, a->second.type);
        return;
      }
      res.set_content(PngNamed(path), "image/png");
    });
    server.Start();
  }
  ~Upstream() { Open(); }

  void Shut() {
    const std::lock_guard hold(lock);
    open = false;
  }
  void Open() {
    const std::lock_guard hold(lock);
    open = true;
    changed.notify_all();
  }
  // Waits (bounded) until this many fetches are held at once.
  bool WaitForAtOnce(int n) {
    std::unique_lock hold(lock);
    return changed.wait_for(hold, 10s, [&] { return atOnce == n; });
  }
  int Fetches(const std::string& path) {
    const std::lock_guard hold(lock);
    return fetches[path];
  }
  int AllFetches() {
    const std::lock_guard hold(lock);
    int n = 0;
    for (const auto& [_, k] : fetches)
      n += k;
    return n;
  }

  struct Answer {
    int status;
    std::string type;
    std::string body;
    std::string cacheControl;
  };
  std::map<std::string, Answer> answers;  // set before the fetches
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  int atOnce = 0;
  int mostAtOnce = 0;
  std::map<std::string, int> fetches;
  std::set<std::string> agents;
  testing::LoopbackServer server;
};

HttpQuery Get(const std::string& target) {
  return {"GET", target, "", "", ""};
}

// Everything a client gets of an answer.
std::string Sent(const HttpAnswer& a) {
  std::string all = std::to_string(a.status) + "\n";
  for (const auto& [n, v] : a.headers)
    all += n + ": " + v + "\n";
  return all + a.body;
}

class UpstreamTilesTest : public ::testing::Test {
 protected:
  UpstreamSettings Settings() const {
    UpstreamSettings s;
    s.urlTemplate = upstream.server.Url("/t/{z}/{x}/{y}.png?key={key}");
    s.apiKey = kKey;
    s.contact = "tiles@pursuit.example";
    s.attribution = "© Test upstream";
    s.minZoom = 2;
    s.maxZoom = 17;
    return s;
  }
  std::unique_ptr<UpstreamSource> Open(UpstreamSettings s) {
    return std::make_unique<UpstreamSource>(
        std::move(s), UpstreamSource::Needs{dir.path() / "cache", [this] { return areas; },
                                            [this](const std::string& line) {
                                              const std::lock_guard hold(logLock);
                                              log += line + "\n";
                                            },
                                            [this] { return now.load(); }});
  }
  std::unique_ptr<UpstreamSource> Open() { return Open(Settings()); }

  struct Held {
    bool fetching;        // the upstream held that many fetches at once
    std::size_t waiting;  // the asks waiting then
  };
  // With the upstream's gate shut and `asks` started: waits (bounded: the asks are real
  // threads) until it holds `fetching` fetches and `waiting` asks wait, then lets them all
  // through and joins them.
  Held Release(const UpstreamSource& s, int fetching, std::size_t waiting,
               std::vector<std::thread>& asks) {
    Held held{upstream.WaitForAtOnce(fetching), 0};
    for (int i = 0; i < 10000 && s.waiting() < waiting; ++i)
      std::this_thread::sleep_for(1ms);
    held.waiting = s.waiting();
    upstream.Open();
    for (auto& t : asks)
      t.join();
    return held;
  }

  testing::TempDir dir;
  Upstream upstream;
  std::vector<PlayArea> areas{kPark};
  std::atomic<UpstreamSource::Clock::time_point> now{
      UpstreamSource::Clock::time_point(std::chrono::hours(500000))};
  std::mutex logLock;
  std::string log;
};

TEST_F(UpstreamTilesTest, FiftyAsksForOneTileMakeOneFetchAndARestartMakesNone) {
  auto source = Open();
  UpstreamSource* s = source.get();
  const TileService tiles(std::move(source));
  upstream.Shut();
  std::vector<HttpAnswer> answers(50);
  std::vector<std::thread> asks;
  for (auto& a : answers)
    asks.emplace_back([&] { a = tiles.Serve(Get(kParkTile)); });
  // Every other ask waits for that one fetch.
  const Held held = Release(*s, 1, 49, asks);
  ASSERT_TRUE(held.fetching);
  EXPECT_EQ(held.waiting, 49u);
  for (const HttpAnswer& a : answers) {
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, PngNamed("/15/17528/10256"));
    EXPECT_EQ(Header(a, "Content-Type"), "image/png");
  }
  EXPECT_EQ(upstream.Fetches("/15/17528/10256"), 1);
  EXPECT_EQ(
      upstream.agents,
      std::set<std::string>{
          "Pursuit/1 pursuit-server (the Pursuit chase game; contact: tiles@pursuit.example)"});

  // A restarted server takes the tile from its disk cache.
  const TileService restarted(Open());
  EXPECT_EQ(restarted.Serve(Get(kParkTile)).body, PngNamed("/15/17528/10256"));
  EXPECT_EQ(upstream.AllFetches(), 1);
}

TEST_F(UpstreamTilesTest, AtMostTwoFetchesRunAtOnce) {
  auto source = Open();
  UpstreamSource* s = source.get();
  const TileService tiles(std::move(source));
  upstream.Shut();
  // Five neighbouring tiles of the park, each asked twice.
  std::vector<std::thread> asks;
  std::atomic<int> served = 0;
  for (int i = 0; i < 10; ++i)
    asks.emplace_back([&, i] {
      const std::string path = "/tiles/15/" + std::to_string(17526 + i % 5) + "/10256.png";
      served += tiles.Serve(Get(path)).status == 200;
    });
  const Held held = Release(*s, 2, 8, asks);
  EXPECT_TRUE(held.fetching);
  EXPECT_EQ(held.waiting, 8u);
  EXPECT_EQ(served, 10);
  EXPECT_EQ(upstream.mostAtOnce, 2);
  EXPECT_EQ(upstream.AllFetches(), 5);
}

TEST_F(UpstreamTilesTest, OnlyTilesNearPlayAreasAndWithinTheLevelsAreFetched) {
  const TileService tiles(Open());
  struct Case {
    const char* path;
    int status;
  };
  const Case cases[] = {
      {kFarTile, 404},                      // the other side of the world
      {"/tiles/15/17528/10250.png", 404},   // about 4 km north of the park
      {"/tiles/15/17529/10256.png", 200},   // its neighbour, within reach
      {"/tiles/18/140224/82049.png", 404},  // in the park, deeper than the levels set
      {"/tiles/1/1/0.png", 404},            // above them
      {"/tiles/2/2/1.png", 200},            // a level-2 tile holds the park
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(tiles.Serve(Get(c.path)).status, c.status);
  }
  EXPECT_EQ(upstream.AllFetches(), 2);
  // Once the game is over its area goes, and tiles nobody fetched before stay unfetched.
  areas.clear();
  EXPECT_EQ(tiles.Serve(Get("/tiles/15/17527/10256.png")).status, 404);
  EXPECT_EQ(tiles.Serve(Get("/tiles/15/17529/10256.png")).status, 200);  // cached
  EXPECT_EQ(upstream.AllFetches(), 2);
}

TEST_F(UpstreamTilesTest, TheKeyIsInNothingAClientGetsNorInTheLog) {
  auto settings = Settings();
  // An upstream that refuses a key it sees as wrong would echo it: none of that is passed on.
  upstream.answers["/15/17529/10256"] = {403, "text/html", std::string("bad key ") + kKey, ""};
  upstream.answers["/15/17527/10256"] = {200, "text/html", std::string("<script>") + kKey, ""};
  upstream.answers["/15/17526/10256"] = {200, "image/png", "not a png at all", ""};
  auto source = Open(settings);
  const TileService tiles(std::move(source));
  std::string sent;
  for (const char* path : {kParkTile, "/tiles/15/17529/10256.png", "/tiles/15/17527/10256.png",
                           "/tiles/15/17526/10256.png", kFarTile, "/tiles/x.png"})
    sent += Sent(tiles.Serve(Get(path)));
  EXPECT_EQ(tiles.Serve(Get("/tiles/15/17527/10256.png")).status, 404);
  const ServedClientConfig served(
      ClientConfigForServer(PURSUIT_SHIPPED_CONFIG, "h:1", "/api", "", tiles.ClientMap("")));
  sent += Sent(served.Serve(Get("/client.json")));
  sent += tiles.ClientMap("https://h:1").dump();
  EXPECT_NE(sent.find("© Test upstream"), std::string::npos);
  EXPECT_EQ(sent.find(kKey), std::string::npos) << sent;
  // The refusals are logged, by tile, without the address that holds the key.
  EXPECT_NE(log.find("upstream tile 15/17529/10256: answered 403"), std::string::npos) << log;
  EXPECT_EQ(log.find(kKey), std::string::npos) << log;
  EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
  // An upstream that is gone is logged the same way.
  settings.urlTemplate =
      "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/t/{z}/{x}/{y}.png?key={key}";
  const TileService gone(Open(settings));
  EXPECT_EQ(gone.Serve(Get("/tiles/15/17530/10256.png")).status, 404);
  EXPECT_NE(log.find("upstream tile 15/17530/10256: "), std::string::npos) << log;
  EXPECT_EQ(log.find(kKey), std::string::npos) << log;
}

TEST_F(UpstreamTilesTest, TilesAreKeptForTheUpstreamsLifetimeInABoundedCache) {
  upstream.answers["/15/17529/10256"] = {200, "image/png", PngNamed("short"), "public, max-age=60"};
  struct Case {
    const char* path;
    std::chrono::seconds later;  // after the first fetch
    int fetches;                 // of that tile, then
  };
  const Case cases[] = {
      {kParkTile, 7 * 24h - 1s, 1},  // no lifetime given: a week
      {kParkTile, 7 * 24h + 1s, 2},
      {"/tiles/15/17529/10256.png", 59s, 1},
      {"/tiles/15/17529/10256.png", 61s, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " after " + std::to_string(c.later.count()) + " s");
    testing::TempDir cache;
    upstream.fetches.clear();
    const auto start = now.load();
    const TileService tiles(std::make_unique<UpstreamSource>(
        Settings(),
        UpstreamSource::Needs{cache.path(), [this] { return areas; }, [](const std::string&) {},
                              [this] { return now.load(); }}));
    const HttpAnswer first = tiles.Serve(Get(c.path));
    ASSERT_EQ(first.status, 200);
    // The phone keeps it a day at most, and never past the upstream's lifetime.
    EXPECT_EQ(Header(first, "Cache-Control"),
              c.path == std::string(kParkTile) ? "public, max-age=86400" : "public, max-age=60");
    now = start + c.later;
    EXPECT_EQ(tiles.Serve(Get(c.path)).status, 200);
    const std::string upstreamPath = std::string(c.path).substr(6, std::string(c.path).size() - 10);
    EXPECT_EQ(upstream.Fetches(upstreamPath), c.fetches);
    now = start;
  }

  // Room for two tiles: a third drops the one stored first.
  auto settings = Settings();
  // Each file is the tile and a header line of under 60 bytes.
  settings.cacheBytes = 2 * PngNamed("/15/17528/10256").size() + 120;
  upstream.fetches.clear();
  const TileService small(Open(settings));
  for (const int x : {17527, 17528, 17529}) {
    now = now.load() + 1s;
    EXPECT_EQ(small.Serve(Get("/tiles/15/" + std::to_string(x) + "/10256.png")).status, 200);
  }
  for (const int x : {17528, 17529, 17527})
    EXPECT_EQ(small.Serve(Get("/tiles/15/" + std::to_string(x) + "/10256.png")).status, 200);
  EXPECT_EQ(upstream.Fetches("/15/17527/10256"), 2);
  EXPECT_EQ(upstream.Fetches("/15/17528/10256"), 1);
  EXPECT_EQ(upstream.Fetches("/15/17529/10256"), 1);
}

}  // namespace
}  // namespace pursuit
