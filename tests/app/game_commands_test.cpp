// pursuit-headless reaches the game scene with `set` and `load` and plays against a real
// loopback backend: the dump shows the markers and the messages of the phase.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "loopback_server.h"
#include "protocol/date_time.h"
#include "protocol/name_codec.h"

namespace pursuit {
namespace {

// One player as the backend sends it, with the name in Base64. Position and trace are the same for
// all, so players differ by id, name, type, colour and traceLength. The id is pasted in raw and
// must need no JSON escaping.
std::string PlayerJson(const std::string& id, const std::string& name, int type, int colorIndex,
                       float traceLength) {
  return R"({"id":")" + id + R"(","playerName":")" + Base64Encode(name) +
         R"(","latitude":55.0005,"longitude":12.0005,"playertype":)" + std::to_string(type) +
         R"(,"colorIndex":)" + std::to_string(colorIndex) + R"(,"traceLength":)" +
         std::to_string(traceLength) +
         R"(,"trace":[{"latitude":55.0,"longitude":12.0},{"latitude":55.001,"longitude":12.0}]})";
}

// Runs the real program as a child process against a local server. Serve comes first: it starts
// the server and writes the configuration file that Run names on the command line. Runs within one
// test share the folder, and so the preferences file too.
class GameCommandsTest : public ::testing::Test {
 protected:
  // A game that started `startedAgo` seconds ago, won by `winner` ("" while it runs).
  void Serve(double startedAgo, const std::string& winner) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Counted back from now, because the phase follows from the time since the start: 62 seconds
    // lies just past the head start of 60 served below.
    const std::string started =
        FormatGameClock(now - std::chrono::microseconds(static_cast<long>(startedAgo * 1e6)));
    const std::string game = R"({"Players":[)" + PlayerJson("hunter-1", "Me", 0, 1, 1500) + "," +
                             PlayerJson("outlaw-1", "Billy", 1, 0, 2345) + "," +
                             PlayerJson("hunter-2", "Ann", 0, 3, 0) +
                             R"(],"centerLatitude":55.0,"centerLongitude":12.0,"gameStarted":")" +
                             started + R"(","gameWinnerTeam":")" + winner + R"("})";
    // Keyed by the last part of the request path. The parameters travel as text, numbers included.
    answers = {{"GetParameters", R"({"paramHeadStart":"60","paramRevealTime":"30",)"
                                 R"("paramMaxGameTime":"900","paramGameRadius":"500"})"},
               {"GetPlayerData", game},
               {"GetItems", "[]"},
               {"GetPings", "[]"}};
    // The pattern captures the function name for the lookup, and a name without an answer gets a
    // 404. The map is filled before the server starts, since the handler reads it while requests
    // come in.
    server.routes().Get(R"(/api/(\w+))",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          const auto it = answers.find(req.matches[1]);
                          if (it == answers.end()) {
                            res.status = 404;
                            return;
                          }
                          res.set_content(it->second, "application/json");
                        });
    server.Start();
    nlohmann::json config;
    // Starts from the shipped configuration and changes only the base address, so its other
    // settings take part in the test.
    std::ifstream(PURSUIT_SHIPPED_CONFIG) >> config;
    config["baseUrl"] = server.Url("/api");
    // The temporary stream closes at the end of the statement, so the file is complete before Run
    // starts the program.
    std::ofstream(dir.path() / "client.json") << config.dump();
  }

  struct Result {
    int status = -1;
    std::string err;
    // A list per path, since several objects can share one: the three markers are all
    // GameScene/MapWorld/Player. Each list keeps the order of the output.
    std::map<std::string, std::vector<nlohmann::json>> byPath;
  };
  Result Run(const std::string& script, const std::string& options = "") {
    const auto scriptFile = dir.path() / "script.txt";
    const auto errFile = dir.path() / "stderr.txt";
    std::ofstream(scriptFile) << script;
    // The pipe carries standard output alone; errors go to a file and are read back for the
    // failure messages.
    const std::string command = std::string(PURSUIT_HEADLESS) + " --fast " + options +
                                " --config " + (dir.path() / "client.json").string() + " --prefs " +
                                (dir.path() / "prefs.json").string() + " --script " +
                                scriptFile.string() + " 2>" + errFile.string();
    Result r;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n = 0;
    // Drains the pipe before pclose waits for the child, which could otherwise block on a full
    // pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    r.status = WEXITSTATUS(pclose(pipe));
    std::stringstream err;
    err << std::ifstream(errFile).rdbuf();
    r.err = err.str();
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      // With false as the last argument a parse error gives a discarded value and no exception, so
      // lines that are not JSON are skipped, as are those without a path.
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded() && j.contains("path"))
        r.byPath[j.at("path")].push_back(j);
    }
    return r;
  }

  // The fields are set before the scene loads. The ID is that of the first player served, "Me".
  static constexpr const char* kEnter =
      "set MenuScript.joinedGameId game-1\n"
      "set ClientScript.ID hunter-1\n"
      "load GameScene\n";

  testing::TempDir dir;
  testing::LoopbackServer server;
  std::map<std::string, std::string> answers;
};

TEST_F(GameCommandsTest, AGameInProgressShowsItsMarkersAndThePhase) {
  Serve(62, "");
  const Result r = Run(std::string(kEnter) +
                       "until newsText \"GO catch the Outlaw!\"\n"
                       "wait 1\n"
                       "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto& markers = r.byPath.at("GameScene/MapWorld/Player");
  ASSERT_EQ(markers.size(), 3u);
  const auto& names = r.byPath.at("GameScene/MapWorld/Player/NameLabel");
  ASSERT_EQ(names.size(), 3u);
  const std::vector<std::string> expectedNames{"Me", "Billy", "Ann"};
  // Red, green, blue and alpha for the colorIndex values 1, 0 and 3: blue, black and yellow.
  const std::vector<nlohmann::json> expectedColors{
      {0.0, 0.0, 1.0, 1.0}, {0.0, 0.0, 0.0, 1.0}, {1.0, 0.921569, 0.015686, 1.0}};
  // Markers, labels and expected values are matched by position, in the order of the served
  // Players list.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i].at("text"), expectedNames[i]);
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_NEAR(markers[i].at("color")[c].get<double>(), expectedColors[i][c].get<double>(), 1e-4)
          << expectedNames[i];
  }
  EXPECT_EQ(r.byPath.at("GameScene/GameCanvas/CountdownDescription")[0].at("text"),
            "Outlaw's Reveal Countdown");
  EXPECT_EQ(r.byPath.at("GameScene/GameCanvas/newsText")[0].at("text"), "GO catch the Outlaw!");
}

TEST_F(GameCommandsTest, TheDistanceTableFollowsTheDevicesNumberFormat) {
  // At 400 of 900 seconds the time is not up, so it is the winner that ends this game.
  Serve(400, "outlaw");
  struct Case {
    std::string options;
    std::string distances;
  };
  // The lengths 1500, 2345 and 0 in metres, in player order. 2.345 km is shown as 2.35, and a
  // player who never moved still gets a line.
  const Case cases[] = {{"", "1.50 km\n2.35 km\n0.00 km\n"},
                        {"--decimal-comma", "1,50 km\n2,35 km\n0,00 km\n"}};
  // Both runs read the same answers, so the number format is the one thing that changes.
  for (const Case& c : cases) {
    const Result r = Run(std::string(kEnter) +
                             "until PlayerDistanceLeft Billy\n"
                             "dump GameOverPanel\n",
                         c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.byPath.at("GameScene/GameCanvas/GameOverPanel/PlayerDistanceRight")[0].at("text"),
              c.distances);
    EXPECT_EQ(r.byPath.at("GameScene/GameCanvas/GameOverPanel/WinnerTeamTxt")[0].at("text"),
              "Game won by\nOutlaw");
  }
}

TEST_F(GameCommandsTest, BadUsesAreReported) {
  Serve(10, "");
  struct Case {
    std::string script;
    int status;
    std::string message;
  };
  // Status 2 goes with a command that is wrong as written, here including an unknown name; status
  // 1 with a load that is well formed but finds no such scene.
  const Case cases[] = {
      {"set Nobody.field 1\n", 2, "unknown name Nobody.field"},
      {"set ClientScript.ID\n", 2, "usage: set NAME VALUE"},
      {"load\n", 2, "usage: load SCENE"},
      {"load NoScene\n", 1, "scene 'NoScene' is not registered"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.script);
    // EXPECT lets the remaining cases run after a failure, and the script in the message tells
    // which one it was.
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace pursuit
