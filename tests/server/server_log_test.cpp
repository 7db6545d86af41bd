// The operator's log: repeats of an error summarised once their second is over, JSON lines that
// a collector parses, text lines that stay one line, and whole lines from many threads at once.
#include "log/server_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine_harness.h"
#include "log/server_totals.h"
#include "running_server.h"

namespace pursuit {
namespace {

using namespace std::chrono_literals;

struct CapturedLog {
  std::vector<std::string> lines;
  std::chrono::steady_clock::time_point now{};
  ServerLog log{[this](std::string_view line) { lines.emplace_back(line); }, [this] { return now; },
                [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 365)); }};
};

TEST(ServerLogTest, RepeatsWithinASecondAreSummarisedOnceItIsOver) {
  CapturedLog c;
  struct Step {
    std::chrono::milliseconds advance;
    const char* text;  // null: the once-a-second flush
    std::vector<std::string> written;
  };
  const std::string at = "1971-01-01T00:00:00Z pursuit-server: ";
  const Step steps[] = {
      {0ms, "disk full", {at + "disk full\n"}},
      {100ms, "disk full", {}},
      {100ms, "lock lost", {at + "lock lost\n"}},
      {300ms, "disk full", {}},
      {0ms, nullptr, {}},  // the second is not over
      {600ms, nullptr, {at + "disk full: 2 more like this\n"}},
      {0ms, "disk full", {at + "disk full\n"}},     // a new second begins with the line itself
      {100ms, nullptr, {}},                         // "lock lost" came once: nothing to summarise
      {1000ms, "disk full", {at + "disk full\n"}},  // alone in its second: no summary
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text ? s.text : "flush");
    c.lines.clear();
    c.now += s.advance;
    if (s.text)
      c.log.Error("store", s.text);
    else
      c.log.FlushRepeats();
    EXPECT_EQ(c.lines, s.written);
  }
}

TEST(ServerLogTest, JsonLinesCarryTheFieldsAndTextLinesStayOneLine) {
  CapturedLog c;
  c.log.Info("game ended", "game ABCDE ended\nforged line", {{"code", "ABCDE"}, {"players", 3}});
  c.log.SetFormat(ServerLog::Format::json);
  c.log.Info("game ended", "game ABCDE ended", {{"code", "ABCDE"}, {"players", 3}});
  c.log.Error("handler error", "GET /\xff: bad", {{"function", "/\xff"}});
  ASSERT_EQ(c.lines.size(), 3u);
  EXPECT_EQ(c.lines[0], "1971-01-01T00:00:00Z pursuit-server: game ABCDE ended\\x0aforged line\n");
  const auto doc = nlohmann::json::parse(c.lines[1]);
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"time":"1971-01-01T00:00:00Z","level":"info",
      "event":"game ended","code":"ABCDE","players":3,"text":"game ABCDE ended"})"));
  EXPECT_EQ(c.lines[1].back(), '\n');
  EXPECT_EQ(std::count(c.lines[1].begin(), c.lines[1].end(), '\n'), 1);
  // Bytes that are not UTF-8 never stop a line from being written.
  EXPECT_EQ(nlohmann::json::parse(c.lines[2])["level"], "error");
  EXPECT_THROW(ParseLogFormat("xml"), std::invalid_argument);
}

// Through the real standard error into a file: every line arrives whole, whatever the threads do.
TEST(ServerLogTest, LinesFromManyThreadsNeverRunIntoEachOther) {
  testing::TempDir dir;
  const auto file = dir.path() / "err.log";
  const int saved = ::dup(STDERR_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDERR_FILENO);
  ServerLog log;
  log.SetFormat(ServerLog::Format::json);
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i)
          log.Info("filler", std::string(3000, static_cast<char>('a' + t)), {{"thread", t}});
      });
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(fd);
  ::close(saved);
  std::ifstream in(file);
  int whole = 0;
  for (std::string line; std::getline(in, line); ++whole) {
    const auto doc = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << line.substr(0, 80);
    EXPECT_EQ(doc["text"], std::string(3000, static_cast<char>('a' + doc["thread"].get<int>())));
  }
  EXPECT_EQ(whole, kThreads * kLines);
}

TEST(ServerLogTest, TheTotalsLineCountsSinceTheLastOneAndStartsAgain) {
  std::vector<std::string> lines;
  Log().SetSink(
      [&](std::string_view line) { lines.emplace_back(line.substr(line.find(": ") + 2)); });
  ServerTotals totals;
  totals.requests += 120;
  totals.failures += 2;
  ++totals.gamesCreated;
  ++totals.gamesStarted;
  totals.LogAndReset("minute");
  totals.LogAndReset("minute");
  Log().SetSink([](std::string_view) {});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "in the last minute: 120 requests, 2 failed; games 1 created, 1 started, "
                       "0 ended\n",
                       "in the last minute: 0 requests, 0 failed; games 0 created, 0 started, "
                       "0 ended\n"}));
}

// The real server with logFormat "json": every line it writes is one JSON object.
TEST(ServerLogTest, TheServerWritesJsonLinesWhenItsSettingsSaySo) {
  testing::TempDir dir;
  nlohmann::json settings = nlohmann::json::parse(std::ifstream(PURSUIT_SERVER_SETTINGS));
  settings["clientConfig"] = PURSUIT_SHIPPED_CONFIG;
  settings["logFormat"] = "json";
  std::ofstream(dir.path() / "server.json") << settings.dump();
  testing::RunningServer server(dir.path(), {"--config", (dir.path() / "server.json").string(),
                                             "--data", (dir.path() / "data").string()});
  ASSERT_TRUE(server.Started()) << server.log();
  std::istringstream log(server.log());
  std::vector<std::string> events;
  for (std::string line; std::getline(log, line);) {
    const auto doc = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << line;
    events.push_back(doc.value("event", ""));
  }
  EXPECT_NE(std::find(events.begin(), events.end(), "started"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "descriptors"), events.end());
}

}  // namespace
}  // namespace pursuit
