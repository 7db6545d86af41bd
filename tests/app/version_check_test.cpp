// The start-up version check, end to end: pursuit-headless against a real loopback backend.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "headless_process.h"
#include "loopback_server.h"

namespace pursuit {
namespace {

using testing::RunResult;

// The shipped configuration with the backend moved to the given base address.
std::string ConfigFor(const testing::TempDir& dir, const std::string& baseUrl) {
  std::ifstream shipped(PURSUIT_SOURCE_DIR "/config/client.json");
  nlohmann::ordered_json config = nlohmann::ordered_json::parse(shipped);
  config["baseUrl"] = baseUrl;
  const auto file = dir.path() / "client.json";
  std::ofstream(file) << config.dump(2);
  return file.string();
}

struct Outcome {
  bool updateShown = false;
  std::vector<std::string> scenes;  // loaded at the end
};

// Waits (in real time, for the answer) until the update notice or the menu is up, runs a
// second on and dumps.
Outcome StartUp(const testing::TempDir& dir, const std::string& config, bool expectUpdate,
                RunResult& r) {
  const std::string script =
      std::string(expectUpdate ? "until UpdateText 10\n" : "until Heading menu 10\n") +
      "wait 1\ndump\n";
  r = testing::RunHeadless(PURSUIT_HEADLESS, dir.path(), script,
                           "--fast --device-id phone-42 --config " + config);
  Outcome o;
  for (const auto& line : r.lines) {
    if (line.contains("device")) {
      for (const auto& s : line["device"]["scenes"])
        o.scenes.push_back(s);
    } else if (line["path"] == "StartupScene/StartupCanvas/UpdateText") {
      o.updateShown = line["active"];
    }
  }
  return o;
}

TEST(VersionCheckTest, TheBackendsAnswerDecidesTheStartUp) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool update;
    bool warned;
  };
  const Case cases[] = {
      {"update demanded", 200, R"({"forceUpdate":true})", true, false},
      {"version accepted", 200, R"({"forceUpdate":false})", false, false},
      {"empty answer", 200, "", false, false},
      {"no such function", 404, "not here", false, true},
      // A check that could not be read is a failed check, not a wait for good.
      {"a captive portal's page", 200, "<html><body>Log in first</body></html>", false, true},
      {"a field of the wrong kind", 200, R"({"forceUpdate":null})", false, true},
      // The library's message quotes half of the first letter; the dump still runs.
      {"a text in Cyrillic", 200, "\u041e\u0448\u0438\u0431\u043a\u0430", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::LoopbackServer server;
    std::mutex mutex;
    std::string query;
    server.routes().Get("/api/CheckValidVersion",
                        [&](const httplib::Request& req, httplib::Response& res) {
                          {
                            std::lock_guard<std::mutex> lock(mutex);
                            query = "version=" + req.get_param_value("version") +
                                    " deviceId=" + req.get_param_value("deviceId");
                          }
                          res.status = c.status;
                          res.set_content(c.body, "application/json");
                        });
    server.Start();
    RunResult r;
    const Outcome o = StartUp(dir, ConfigFor(dir, server.Url("/api")), c.update, r);
    ASSERT_EQ(r.status, 0) << r.err;
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(query, "version=1.03 deviceId=phone-42");
    }
    EXPECT_EQ(o.updateShown, c.update);
    // A demanded update stays on the start-up scene: no loading screen, no menu.
    EXPECT_EQ(o.scenes, std::vector<std::string>{c.update ? "StartupScene" : "MenuScene"});
    EXPECT_EQ(r.err.find("ERROR: Could not check version") != std::string::npos, c.warned) << r.err;
  }
}

TEST(VersionCheckTest, NoBackendAtAllStillReachesTheMenu) {
  testing::TempDir dir;
  RunResult r;
  const std::string base = "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/api";
  const Outcome o = StartUp(dir, ConfigFor(dir, base), false, r);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(o.scenes, std::vector<std::string>{"MenuScene"});
  EXPECT_NE(r.err.find("ERROR: Could not check version"), std::string::npos);
}

}  // namespace
}  // namespace pursuit
