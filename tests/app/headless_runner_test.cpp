// Runs pursuit-headless end to end on scripts and reads what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "engine_harness.h"

namespace pursuit {
namespace {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<nlohmann::json> lines;  // stdout lines that are JSON
};

class HeadlessRunnerTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& script, const std::string& options = "--fast") {
    const auto scriptFile = dir.path() / "script.txt";
    const auto errFile = dir.path() / "stderr.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = std::string(PURSUIT_HEADLESS) + " " + options + " --prefs " +
                                (dir.path() / "prefs.json").string() + " --script " +
                                scriptFile.string() + " 2>" + errFile.string();
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      r.out.append(buffer, n);
    r.status = WEXITSTATUS(pclose(pipe));
    std::stringstream err;
    err << std::ifstream(errFile).rdbuf();
    r.err = err.str();
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded())
        r.lines.push_back(j);
    }
    return r;
  }
  testing::TempDir dir;
};

TEST_F(HeadlessRunnerTest, StartsUpIntoTheMenuAndDumpsIt) {
  const RunResult r = Run("wait 2\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GE(r.lines.size(), 2u);
  const auto& device = r.lines[0].at("device");
  EXPECT_EQ(device.at("scene"), "MenuScene");
  EXPECT_NEAR(device.at("clock").at("real").get<double>(), 2.0, 0.02);
  EXPECT_EQ(device.at("location").at("status"), "stopped");
  bool sawTitle = false;
  for (std::size_t i = 1; i < r.lines.size(); ++i) {
    const std::string path = r.lines[i].at("path");
    EXPECT_TRUE(path.starts_with("MenuScene/")) << path;
    if (path == "MenuScene/MenuCanvas/Title") {
      sawTitle = true;
      EXPECT_EQ(r.lines[i].at("text"), "Pursuit");
      EXPECT_EQ(r.lines[i].at("active"), true);
      EXPECT_EQ(r.lines[i].at("components"), nlohmann::json({"RectTransform", "Text"}));
    }
  }
  EXPECT_TRUE(sawTitle);
}

TEST_F(HeadlessRunnerTest, DeviceCommandsShowInTheDeviceLine) {
  const RunResult r =
      Run("# a comment\n"
          "gps 55.0057 11.96343\n"
          "compass 400\n"
          "frames 4\n"  // the start-up scene takes three frames to load
          "dump Title\n",
          "--fast --platform android --device-id phone-7");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto& device = r.lines.at(0).at("device");
  EXPECT_EQ(device.at("platform"), "android");
  EXPECT_EQ(device.at("compass"), 40);
  // Nothing has started the location service yet, so the fix is not reported as running.
  EXPECT_EQ(device.at("location").at("status"), "stopped");
  ASSERT_EQ(r.lines.size(), 2u);  // the device and the one object asked for
  EXPECT_EQ(r.lines[1].at("path"), "StartupScene/StartupCanvas/Title");
}

TEST_F(HeadlessRunnerTest, ExitStatusTellsPassFailAndBadScript) {
  struct Case {
    const char* script;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"until Subtitle Menu 5\nexpect Subtitle Menu\nquit\nexpect Subtitle Never\n", 0, ""},
      {"until Subtitle \"Menu\"\nexpect Title \"Pursuit\"\n", 0, ""},
      {"until Subtitle Menu\nexpect Subtitle Elsewhere\n", 1,
       "script line 2 (expect): 'Subtitle' shows \"Menu\", expected \"Elsewhere\""},
      {"until Nowhere 0.2\n", 1, "'Nowhere' never came up within 0.2 s; there is no such object"},
      {"wait 1\ntap Nothing\n", 1, "no active control named 'Nothing'"},
      {"wait 1\nfly away\n", 2, "script line 2: unknown command 'fly'"},
      {"frames -3\n", 2, "script line 1: usage: frames N"},
      {"gps 95 10\n", 2, "latitude must be within"},
      {"expect Title \"open\n", 2, "a quote is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(HeadlessRunnerTest, BadOptionsStopWithStatusTwo) {
  for (const char* options : {"--fps 0", "--platform symbian", "--screen 10", "--bogus",
                              "--config /nonexistent/client.json"}) {
    SCOPED_TRACE(options);
    const RunResult r = Run("quit\n", options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pursuit-headless: "), std::string::npos) << r.err;
  }
}

TEST_F(HeadlessRunnerTest, ABadConfigurationStopsTheStartNamingTheFileAndTheKey) {
  std::ifstream shipped(PURSUIT_SHIPPED_CONFIG);
  nlohmann::json config = nlohmann::json::parse(shipped);
  config["functions"]["getItems"]["timeout"] = "4";
  const auto file = dir.path() / "client.json";
  std::ofstream(file) << config.dump();
  const RunResult bad = Run("quit\n", "--fast --config " + file.string());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("pursuit-headless: " + file.string() +
                         ": functions.getItems.timeout: expected a whole number"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(bad.out, "");

  const RunResult good =
      Run("quit\n", std::string("--fast --decimal-comma --config ") + PURSUIT_SHIPPED_CONFIG);
  EXPECT_EQ(good.status, 0) << good.err;
}

TEST(HeadlessOptionsTest, DecimalCommaSwitchesTheDevicesNumberFormat) {
  EXPECT_FALSE(ParseHeadlessOptions({}).options->decimalComma);
  const auto parsed = ParseHeadlessOptions({"--decimal-comma", "--fast"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->decimalComma);
  EXPECT_TRUE(parsed.options->fast);
}

TEST_F(HeadlessRunnerTest, RealTimePacingKeepsTheClockNearTheWall) {
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = Run("wait 0.5\ndump Title\n", "--fps 30");
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(wall, 0.5);
  const double frames = r.lines.at(0).at("device").at("frame");
  EXPECT_NEAR(frames, 16, 3);  // 0.5 s at 30 frames a second
}

}  // namespace
}  // namespace pursuit
