// Runs pursuit-headless end to end on scripts and reads what it prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "engine_harness.h"
#include "headless_process.h"

namespace pursuit {
namespace {

using testing::RunResult;

// Runs that name no configuration get one whose backend refuses every connection.
class HeadlessRunnerTest : public ::testing::Test {
 protected:
  // Passing options replaces the default, so a test that leaves out --fast runs at real-time pace.
  // A configuration is added only when the options name none, which lets the configuration tests
  // bring their own.
  RunResult Run(const std::string& script, const std::string& options = "--fast") {
    const std::string config =
        options.find("--config") == std::string::npos
            ? " --config " +
                  testing::WriteConfigForBackend(dir.path(), backend.HostAndPort()).string()
            : "";
    return testing::RunHeadless(PURSUIT_HEADLESS, dir.path(), script, options + config);
  }
  testing::TempDir dir;
  testing::RefusingPort backend;
};

TEST_F(HeadlessRunnerTest, StartsUpIntoTheMenuAndDumpsIt) {
  const RunResult r = Run("wait 2\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The device line comes first and the objects follow, which is why the loop below starts at 1.
  ASSERT_GE(r.lines.size(), 2u);
  const auto& device = r.lines[0].at("device");
  EXPECT_EQ(device.at("scene"), "MenuScene");
  // The clock advances in frames, so the wait may end slightly off 2 seconds.
  EXPECT_NEAR(device.at("clock").at("real").get<double>(), 2.0, 0.02);
  // The start-up scene's GPS has started the service; no fix has been given.
  EXPECT_EQ(device.at("location").at("status"), "initializing");
  // Without this flag a dump that lacks the title would pass, as the checks on it sit inside the
  // loop.
  bool sawTitle = false;
  for (std::size_t i = 1; i < r.lines.size(); ++i) {
    const std::string path = r.lines[i].at("path");
    // The scene loader, the frame-event hub and the location service outlive the start-up
    // scene; the loading screen has gone.
    EXPECT_TRUE(path.starts_with("MenuScene/") || path.starts_with("DontDestroyOnLoad/")) << path;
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
  // A full turn is taken off: 400 - 360 = 40.
  EXPECT_EQ(device.at("compass"), 40);
  // On Android the service does not run before the location permission is granted.
  EXPECT_EQ(device.at("location").at("status"), "stopped");
  ASSERT_EQ(r.lines.size(), 2u);  // the device and the one object asked for
  // After four frames the start-up scene is still the one shown, so Title is its title and not the
  // menu's.
  EXPECT_EQ(r.lines[1].at("path"), "StartupScene/StartupCanvas/Title");
}

TEST_F(HeadlessRunnerTest, ExitStatusTellsPassFailAndBadScript) {
  // Status 0 is a script that passed, 1 a step that failed while running, 2 a script that cannot
  // be carried out as written.
  struct Case {
    const char* script;
    int status;
    const char* message;
  };
  // In the first case quit ends the run before an expect that would fail, hence status 0. Its
  // until also shows that part of a text is enough: menu matches "Main menu". Values such as 1e300
  // and 1e20 are valid numbers but too large for an integer, so they have to be refused before any
  // conversion.
  const Case cases[] = {
      {"until Heading menu 5\nexpect Heading \"Main menu\"\nquit\nexpect Heading Never\n", 0, ""},
      {"until Heading \"Main menu\"\nexpect Title \"Pursuit\"\n", 0, ""},
      {"until Heading menu\nexpect Heading Elsewhere\n", 1,
       "script line 2 (expect): 'Heading' shows \"Main menu\", expected \"Elsewhere\""},
      {"until Nowhere 0.2\n", 1, "'Nowhere' never came up within 0.2 s; there is no such object"},
      {"wait 1\ntap Nothing\n", 1, "no active control named 'Nothing'"},
      {"wait 1\nfly away\n", 2, "script line 2: unknown command 'fly'"},
      {"frames -3\n", 2, "script line 1: usage: frames N"},
      {"frames 1e300\n", 2, "script line 1: usage: frames N"},
      {"wait -5\n", 2, "script line 1: '-5' is not a number of seconds"},
      {"wait 1e300\n", 2, "script line 1: '1e300' is not a number of seconds"},
      {"until Heading menu -1\n", 2, "script line 1: usage: until"},
      {"touch down 1e300 5 5\n", 2, "'1e300' is not a finger"},
      {"gps 95 10\n", 2, "latitude must be within"},
      {"touch down 1e20 10 10\n", 2, "'1e20' is not a finger (0 to 99)"},
      {"touch down 1.5 10 10\n", 2, "'1.5' is not a finger"},
      {"touch move 0 1e300 10\n", 2, "'1e300' is off every screen"},
      {"expect Title \"open\n", 2, "a quote is not closed"},
  };
  for (const Case& c : cases) {
    // Names the script in each failure message, since all the cases fail on the same lines.
    SCOPED_TRACE(c.script);
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(HeadlessRunnerTest, AQuotedNameTypesOnlyTheTextAndStrayBytesBecomeText) {
  // Text after the name is typed whole, blanks included, so Ann Lee needs no quotes; quotes put
  // around it are not typed. The last text holds the byte 0xFF, which never occurs in UTF-8.
  const RunResult r =
      Run("until MenuSettings\n"
          "wait 1\n"
          "tap MenuSettings\n"
          "type \"NameField\" Ann Lee\n"
          "expect \"NameField\" Ann Lee\n"
          "type \"NameField\" \"Ann\"\n"
          "expect NameField Ann\n"
          "type NameField Fo\xffx\n"
          "dump NameField\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The device line and the one field asked for.
  ASSERT_EQ(r.lines.size(), 2u) << r.out;
  // The stray byte becomes the replacement character U+FFFD, and the x after it is kept.
  EXPECT_EQ(r.lines[1].at("text"), "Fo\uFFFDx");
}

TEST_F(HeadlessRunnerTest, APreferencesPathThatIsAFolderStopsTheStartAndIsLeftAlone) {
  // Puts a folder where the program expects its preferences file. The file inside shows afterwards
  // whether the folder was left as it was.
  std::filesystem::create_directory(dir.path() / "prefs.json");
  std::ofstream(dir.path() / "prefs.json" / "mine.txt") << "kept";
  const RunResult r = Run("quit\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.json" / "mine.txt"));
}

TEST_F(HeadlessRunnerTest, BadOptionsStopWithStatusTwo) {
  for (const char* options : {"--fps 0", "--platform symbian", "--screen 10", "--bogus",
                              "--config /nonexistent/client.json"}) {
    SCOPED_TRACE(options);
    // The script alone would end with status 0, so a 2 comes from the options.
    const RunResult r = Run("quit\n", options);
    EXPECT_EQ(r.status, 2);
    // The program's own prefix shows that it reported the problem itself.
    EXPECT_NE(r.err.find("pursuit-headless: "), std::string::npos) << r.err;
  }
}

TEST_F(HeadlessRunnerTest, ABadConfigurationStopsTheStartNamingTheFileAndTheKey) {
  std::ifstream shipped(PURSUIT_SHIPPED_CONFIG);
  nlohmann::json config = nlohmann::json::parse(shipped);
  // A number written as text. Reading it leniently as 4 would hide the mistake, so the type has to
  // match.
  config["functions"]["getItems"]["timeout"] = "4";
  const auto file = dir.path() / "client.json";
  std::ofstream(file) << config.dump();
  const RunResult bad = Run("quit\n", "--fast --config " + file.string());
  EXPECT_EQ(bad.status, 2);
  // The message gives the file first, then the way to the key joined by dots.
  EXPECT_NE(bad.err.find("pursuit-headless: " + file.string() +
                         ": functions.getItems.timeout: expected a whole number"),
            std::string::npos)
      << bad.err;
  // The start stops before anything reaches standard output.
  EXPECT_EQ(bad.out, "");

  // The counter-check: the unchanged file starts, so the changed key caused the failure above. The
  // decimal comma is switched on to show that it does not disturb the reading of the file.
  const RunResult good =
      Run("quit\n", std::string("--fast --decimal-comma --config ") + PURSUIT_SHIPPED_CONFIG);
  EXPECT_EQ(good.status, 0) << good.err;
}

TEST(HeadlessOptionsTest, DeviceTextsBecomeUtf8) {
  // Calls the parser directly, with no process. The escape \xff ends before the x, which is no hex
  // digit; neither 0xFF nor 0xFE can occur in UTF-8.
  const auto parsed = ParseHeadlessOptions({"--device-name", "Fo\xffx", "--device-id", "id\xfe"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.options->deviceName, "Fo\uFFFDx");
  EXPECT_EQ(parsed.options->deviceId, "id\uFFFD");
}

TEST(HeadlessOptionsTest, DecimalCommaSwitchesTheDevicesNumberFormat) {
  EXPECT_FALSE(ParseHeadlessOptions({}).options->decimalComma);
  // The option takes no value, so --fast right after it must still count as an option of its own.
  const auto parsed = ParseHeadlessOptions({"--decimal-comma", "--fast"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->decimalComma);
  EXPECT_TRUE(parsed.options->fast);
}

TEST_F(HeadlessRunnerTest, RealTimePacingKeepsTheClockNearTheWall) {
  const auto start = std::chrono::steady_clock::now();
  // Leaves out --fast on purpose, as only then do the frames follow the wall clock.
  const RunResult r = Run("wait 0.5\ndump Title\n", "--fps 30");
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  // Only a lower bound: starting the process adds an amount of time that varies by machine.
  EXPECT_GE(wall, 0.5);
  // Paced, it never runs ahead of 30 frames a second; a busy machine may give it fewer.
  const double frames = r.lines.at(0).at("device").at("frame");
  EXPECT_GE(frames, 1);
  // Half a second at 30 frames a second is 15 frames, with two to spare for the edges of the wait.
  EXPECT_LE(frames, 17);
}

// Picks out the device entries in output order. Each dump prints one, so index i is the state at
// the dump of that number.
std::vector<nlohmann::json> DeviceLines(const RunResult& r) {
  std::vector<nlohmann::json> out;
  for (const auto& line : r.lines) {
    if (line.contains("device"))
      out.push_back(line.at("device"));
  }
  return out;
}

TEST_F(HeadlessRunnerTest, TrackMovesTheFixWithTheHeadingOfTravel) {
  // 200 m north, then 200 m east.
  const auto track = dir.path() / "walk.gpx";
  // 0.0017986 degrees of latitude times 111195 metres is 200 m. The step in longitude is larger,
  // 0.0031357 degrees, because a degree east is only about 0.57 as long at this latitude.
  std::ofstream(track) << R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test"><trk><trkseg>
<trkpt lat="55.0" lon="12.0"/><trkpt lat="55.0017986" lon="12.0"/>
<trkpt lat="55.0017986" lon="12.0031357"/>
</trkseg></trk></gpx>
)";
  // The dumps fall at about 2, 12 and 27 seconds. At 10 m/s that is 20, 120 and 270 m, the last
  // one 70 m past the corner.
  const RunResult r = Run("wait 2\ndump Title\nwait 10\ndump Title\nwait 15\ndump Title\n",
                          "--fast --track " + track.string() + " --track-speed 10");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto devices = DeviceLines(r);
  ASSERT_EQ(devices.size(), 3u);
  auto at = [&](std::size_t i, const char* key) {
    return devices[i].at("location").at(key).get<double>();
  };
  for (const auto& d : devices)
    EXPECT_EQ(d.at("location").at("status"), "running");
  // The walk began when the start-up scene started the location service, a few frames in.
  EXPECT_NEAR((at(0, "latitude") - 55) * 111'195, 20, 1.5);
  // The tolerance of 1.5 m is 0.15 seconds of walking, which leaves room for the start a few
  // frames in.
  EXPECT_NEAR((at(1, "latitude") - 55) * 111'195, 120, 1.5);
  // Compared exactly, since both ends of the first leg have longitude 12.
  EXPECT_EQ(at(1, "longitude"), 12);
  EXPECT_NEAR(devices[0].at("compass").get<double>(), 0, 0.01);
  EXPECT_NEAR(devices[1].at("compass").get<double>(), 0, 0.01);
  EXPECT_NEAR(at(2, "latitude"), 55.0017986, 1e-5);
  // The cosine of the latitude turns degrees of longitude into metres.
  EXPECT_NEAR((at(2, "longitude") - 12) * 111'195 * std::cos(55.0018 * M_PI / 180), 70, 1.5);
  // The second leg heads due east, so the compass has turned from 0 to 90.
  EXPECT_NEAR(devices[2].at("compass").get<double>(), 90, 0.01);
}

TEST_F(HeadlessRunnerTest, BadLocationSourcesStopWithStatusTwo) {
  // A file that exists and can be read, so it is refused for its content, unlike the missing one
  // in the first case.
  const auto notGpx = dir.path() / "points.csv";
  std::ofstream(notGpx) << "lat,lon\n55,12\n";
  struct Case {
    std::string options;
    std::string message;
  };
  // The three --gpsd addresses lack a port, lack a host, and give a port above 65535. The last
  // case joins two sources that the program does not accept together.
  const Case cases[] = {
      {"--track /nonexistent/walk.gpx", "track /nonexistent/walk.gpx: cannot open it"},
      {"--track " + notGpx.string(), ": not a GPX file (no <gpx> element)"},
      {"--track-speed 0", "--track-speed takes a speed above 0 in metres per second"},
      {"--track-speed fast", "--track-speed takes a speed above 0 in metres per second"},
      {"--gpsd 127.0.0.1", "--gpsd takes HOST:PORT, like 127.0.0.1:2947"},
      {"--gpsd :2947", "--gpsd takes HOST:PORT, like 127.0.0.1:2947"},
      {"--gpsd localhost:99999", "--gpsd takes HOST:PORT, like 127.0.0.1:2947"},
      {"--gpsd localhost:2947 --track /tmp/walk.gpx",
       "--track and --gpsd are two location sources"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const RunResult r = Run("quit\n", c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(HeadlessRunnerTest, ScriptAnswersTheLocationPermissionAndFailsTheService) {
  // The fix is given first, yet the service stays stopped until the permission is granted. Then it
  // runs with that fix, and gps failed stops it again; the frame after each command lets the
  // change take effect before the dump.
  const RunResult r =
      Run("gps 55.0057 11.96343\nframes 4\ndump Title\npermission granted\nframes 1\ndump Title\n"
          "gps failed\nframes 1\ndump Title\nlog\n",
          "--fast --platform android");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto devices = DeviceLines(r);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].at("location").at("status"), "stopped");
  EXPECT_EQ(devices[1].at("location").at("status"), "running");
  // Compared exactly: the latitude from the script has to come through to the dump unrounded.
  EXPECT_EQ(devices[1].at("location").at("latitude"), 55.0057);
  EXPECT_EQ(devices[2].at("location").at("status"), "failed");
  // The log command writes to standard output, so the messages are looked up in out and not in
  // err.
  EXPECT_NE(r.out.find("[info] GPS Requesting Fine"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[info] GPS2 Starting location service"), std::string::npos) << r.out;

  // The refusal needs a process of its own, because the first run was granted the permission.
  const RunResult denied =
      Run("frames 4\npermission denied\nframes 1\nlog\n", "--fast --platform android");
  EXPECT_NE(denied.out.find("[info] GPS2 Denied"), std::string::npos) << denied.out;
  // The word is neither of the two answers used above, so the script counts as badly written.
  EXPECT_EQ(Run("permission maybe\n").status, 2);
}

}  // namespace
}  // namespace pursuit
