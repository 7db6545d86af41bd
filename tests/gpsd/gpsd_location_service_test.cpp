// Replays a small NMEA log through a real gpsd (started by gpsfake on a free loopback port)
// and reads it with the game's gpsd location service.
#include "platform/gpsd/gpsd_location_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "headless_process.h"

namespace pursuit {
namespace {

// The first fix of the log, 2026-12-23 12:00:00 UTC.
constexpr double kLogStart = 1'798'027'200;

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(s);
    return -1;
  }
  close(s);
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Polls `done` every 10 ms for at most `limit`; the limit only stops a broken run.
template <class Done>
bool Within(std::chrono::seconds limit, Done&& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class GpsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string output = (dir.path() / "gpsfake.log").string();
    const std::string portText = std::to_string(port);
    const std::string tmp = dir.path().string();
    fake = fork();
    ASSERT_GE(fake, 0);
    if (fake == 0) {
      // Its own process group, so that the test can stop gpsfake and the gpsd it runs together.
      setpgid(0, 0);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      // Its sockets and pseudo-terminals go into the test's folder, removed with it even when
      // gpsfake has to be killed.
      setenv("TMPDIR", tmp.c_str(), 1);
      // gpsfake finds gpsd on the path; Debian puts it in /usr/sbin.
      const std::string path = std::string("/usr/sbin:/usr/bin:/bin:") +
                               (std::getenv("PATH") ? std::getenv("PATH") : "");
      setenv("PATH", path.c_str(), 1);
      execlp("gpsfake", "gpsfake", "-q", "-c", "0.1", "-P", portText.c_str(), PURSUIT_GPSD_LOG,
             static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(fake, fake);
    const bool up = Within(std::chrono::seconds(20), [&] {
      int status = 0;
      if (waitpid(fake, &status, WNOHANG) == fake) {
        fake = -1;
        return true;
      }
      return Listening(port);
    });
    ASSERT_TRUE(up && fake > 0) << "gpsfake did not bring up gpsd on port " << port
                                << " (install gpsd and gpsd-clients: scripts/setup); see "
                                << output;
  }

  void TearDown() override { StopFake(); }

  // gpsfake may ignore SIGTERM; after five seconds its whole group is killed.
  void StopFake() {
    if (fake <= 0)
      return;
    kill(-fake, SIGTERM);
    int status = 0;
    const bool ended =
        Within(std::chrono::seconds(5), [&] { return waitpid(fake, &status, WNOHANG) == fake; });
    if (!ended) {
      kill(-fake, SIGKILL);
      waitpid(fake, &status, 0);
    }
    // The gpsd it started is in the same group and may outlive it by a moment.
    kill(-fake, SIGKILL);
    fake = -1;
  }

  testing::TempDir dir;
  DebugLog log{100, false};
  int port = -1;
  pid_t fake = -1;
};

TEST_F(GpsdTest, ReportsTheLoggedWalk) {
  GpsdLocationService gpsd("127.0.0.1", std::to_string(port), log);
  EXPECT_EQ(gpsd.Status(), LocationStatus::Stopped);
  gpsd.Start();
  EXPECT_EQ(gpsd.Status(), LocationStatus::Initializing);
  // The reports of a cycle come one by one: a first one may be 2D, without a height, or carry
  // neither time nor track; wait until one of each has been read.
  ASSERT_TRUE(Within(std::chrono::seconds(20),
                     [&] {
                       gpsd.Poll();
                       return gpsd.Status() == LocationStatus::Running &&
                              gpsd.LastFix().altitude != 0 && gpsd.LastFix().timestamp != 0 &&
                              gpsd.TrueHeading() != 0;
                     }))
      << "no 3D fix with time and track; status " << LocationStatusName(gpsd.Status());
  const LocationFix fix = gpsd.LastFix();
  EXPECT_GE(fix.latitude, 55.0057f);
  EXPECT_LE(fix.latitude, 55.0061f);
  EXPECT_GE(fix.longitude, 11.9634f);
  EXPECT_LE(fix.longitude, 11.9641f);
  EXPECT_FLOAT_EQ(fix.altitude, 12);
  EXPECT_GT(fix.horizontalAccuracy, 0);
  EXPECT_GE(fix.timestamp, kLogStart);
  EXPECT_LE(fix.timestamp, kLogStart + 4);
  gpsd.SetEnabled(true);
  EXPECT_TRUE(gpsd.Enabled());
  EXPECT_FLOAT_EQ(gpsd.TrueHeading(), 45);
  EXPECT_FALSE(gpsd.GyroEnabled());

  // The daemon going away is a failure, seen at the next reads.
  StopFake();
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.Status() == LocationStatus::Failed;
  }));
  EXPECT_TRUE(log.Contains("gpsd at 127.0.0.1:" + std::to_string(port) + " closed the connection"));
  EXPECT_EQ(gpsd.LastFix().latitude, fix.latitude);  // the last fix stays readable
}

TEST_F(GpsdTest, StopAndStartAgain) {
  GpsdLocationService gpsd("127.0.0.1", std::to_string(port), log);
  gpsd.Start();
  gpsd.Stop();
  EXPECT_EQ(gpsd.Status(), LocationStatus::Stopped);
  gpsd.Poll();
  EXPECT_EQ(gpsd.Status(), LocationStatus::Stopped);
  gpsd.Start();
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.Status() == LocationStatus::Running;
  }));
}

TEST_F(GpsdTest, TheRunnerPlaysOnGpsd) {
  // Real-time frames for six seconds, dumping twice a second; the fix comes within the first.
  std::string script;
  for (int i = 0; i < 12; ++i)
    script += "wait 0.5\ndump Title\n";
  const auto scriptFile = dir.path() / "script.txt";
  std::ofstream(scriptFile) << script;
  const testing::RefusingPort backend;
  const std::string command =
      std::string(PURSUIT_HEADLESS) + " --config " +
      testing::WriteConfigForBackend(dir.path(), backend.HostAndPort()).string() +
      " --fps 30 --gpsd 127.0.0.1:" + std::to_string(port) + " --prefs " +
      (dir.path() / "prefs.json").string() + " --script " + scriptFile.string() + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  ASSERT_EQ(WEXITSTATUS(pclose(pipe)), 0);
  bool located = false;
  double lastCompass = -1;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.contains("device"))
      continue;
    const auto& location = j.at("device").at("location");
    if (location.at("status") != "running")
      continue;
    located = true;
    EXPECT_NEAR(location.at("latitude").get<double>(), 55.0059, 0.00021);
    EXPECT_NEAR(location.at("longitude").get<double>(), 11.96375, 0.00036);
    lastCompass = j.at("device").at("compass").get<double>();
  }
  EXPECT_TRUE(located) << out;
  // The track may come a report after the first position.
  EXPECT_EQ(lastCompass, 45) << out;
}

TEST(GpsdNoDaemonTest, NobodyListeningIsAFailureSeenWithoutBlockingTheStart) {
  DebugLog log{100, false};
  const int port = FreeLoopbackPort();
  GpsdLocationService gpsd("127.0.0.1", std::to_string(port), log);
  gpsd.Start();
  // Connecting happens in the frames' polls, never in Start.
  EXPECT_EQ(gpsd.Status(), LocationStatus::Initializing);
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.Status() == LocationStatus::Failed;
  }));
  EXPECT_TRUE(log.Contains("gpsd at 127.0.0.1:" + std::to_string(port) +
                           " cannot be reached: Connection refused; trying again in 1 s"));
}

// A stand-in for gpsd where the case needs what a real receiver never sends: one listening
// socket; each accepted connection gets the next list of lines, then stays open (or is closed
// when the list ends with kHangUp).
constexpr const char* kHangUp = "<hang up>";

class FakeGpsd {
 public:
  explicit FakeGpsd(std::vector<std::vector<std::string>> sessions) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 4);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, sessions] {
      for (const auto& lines : sessions) {
        const int c = accept(listener_, nullptr, nullptr);
        if (c < 0)
          return;
        char watch[256];
        [[maybe_unused]] const auto got = read(c, watch, sizeof watch);
        bool hangUp = false;
        for (const std::string& line : lines) {
          if (line == kHangUp) {
            hangUp = true;
            break;
          }
          const std::string bytes = line + "\n";
          [[maybe_unused]] const auto sent = send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        if (hangUp)
          close(c);
        else
          open_.push_back(c);
      }
    });
  }
  ~FakeGpsd() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    for (const int c : open_)
      close(c);
  }
  std::string port() const { return std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> open_;
  std::thread thread_;
};

std::string Tpv(const std::string& lat, const std::string& lon) {
  return R"({"class":"TPV","mode":3,"time":"2026-12-23T12:00:00.000Z","lat":)" + lat +
         R"(,"lon":)" + lon + R"(,"altMSL":12.0,"eph":17.1,"track":45.0})";
}

TEST(GpsdReportsTest, PositionsOffTheGlobeAndOverlongReportsAreSkipped) {
  DebugLog log{100, false};
  FakeGpsd fake({{Tpv("95", "10"), Tpv("1e300", "10"), Tpv("55", "-181"),
                  R"({"class":"SKY","satellites":")" + std::string(100 * 1024, 's') + "\"}",
                  Tpv("55.5", "12.5")}});
  GpsdLocationService gpsd("127.0.0.1", fake.port(), log);
  gpsd.Start();
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.Status() == LocationStatus::Running || gpsd.Status() == LocationStatus::Failed;
  }));
  EXPECT_EQ(gpsd.Status(), LocationStatus::Running);
  EXPECT_FLOAT_EQ(gpsd.LastFix().latitude, 55.5f);
  EXPECT_FLOAT_EQ(gpsd.LastFix().longitude, 12.5f);
  EXPECT_FLOAT_EQ(gpsd.LastFix().altitude, 12);
  EXPECT_TRUE(log.Contains("gpsd at 127.0.0.1:" + fake.port() +
                           " sent a position off the globe (latitude 95, longitude 10)"));
  EXPECT_TRUE(log.Contains("sent a report longer than 65536 bytes; skipped it"));
  EXPECT_FALSE(log.Contains("closed the connection"));
}

TEST(GpsdReportsTest, AFixAgesOutAndARestartedDaemonIsFoundAgain) {
  DebugLog log{100, false};
  // The first daemon sends one fix and hangs up; the one that takes its place sends one fix
  // and then nothing, with the connection kept open.
  FakeGpsd fake({{Tpv("55.1", "12.1"), kHangUp}, {Tpv("55.2", "12.2")}});
  GpsdLocationService gpsd("127.0.0.1", fake.port(), log, {0.3, 0.1, 0.4});
  gpsd.Start();
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.LastFix().latitude == 55.1f;
  }));
  // The hang-up fails the source, the next attempt connects and the new fix runs.
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.LastFix().latitude == 55.2f;
  }));
  EXPECT_EQ(gpsd.Status(), LocationStatus::Running);
  EXPECT_TRUE(log.Contains("gpsd at 127.0.0.1:" + fake.port() +
                           " closed the connection; trying again in 0.1 s"));
  // The daemon goes quiet but keeps the connection: the fix stops counting after 0.3 s.
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
    gpsd.Poll();
    return gpsd.Status() == LocationStatus::Initializing;
  }));
  EXPECT_TRUE(log.Contains("sent no fix for 0.3 s; the last one is too old to use"));
  EXPECT_FLOAT_EQ(gpsd.LastFix().latitude, 55.2f);  // still readable
}

}  // namespace
}  // namespace pursuit
