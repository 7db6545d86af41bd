// pursuit-server at its descriptor limit, as an attacker holding idle connections makes it: it
// raises its soft limit at start and says so, and at the limit it closes the connections idle
// the longest, so that a new client still gets in.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>

#include "child_process.h"
#include "engine_harness.h"
#include "raw_tls_client.h"

namespace pursuit {
namespace {

const std::string kHealth = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";

struct LimitedServer {
  // `limits`: the shell's ulimit options for the server alone.
  explicit LimitedServer(const std::string& limits)
      : process({"/bin/sh", "-c",
                 limits + " && exec " PURSUIT_SERVER " --listen 127.0.0.1:0 --data " +
                     (dir.path() / "data").string()},
                dir.path() / "out.log", dir.path() / "err.log") {}

  // The port once the log names it; 0 when the server never listened.
  unsigned short Port() {
    const std::regex listening("listening on https://127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 500 && process.Running(); ++i) {
      std::smatch m;
      const std::string log = Log();
      if (std::regex_search(log, m, listening))
        return static_cast<unsigned short>(std::stoi(m[1]));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  std::string Log() const { return testing::ReadFile(dir.path() / "err.log"); }

  testing::TempDir dir;
  testing::ChildProcess process;
};

TEST(DescriptorLimitTest, TheSoftLimitIsRaisedToTheHardOneAtStart) {
  LimitedServer server("ulimit -Sn 100 && ulimit -Hn 512");
  ASSERT_NE(server.Port(), 0) << server.Log();
  EXPECT_NE(server.Log().find("descriptors: soft limit 100 raised to 512, room for about "),
            std::string::npos)
      << server.Log();
}

// 200 idle connections against a limit of 128: each new one gets in, the oldest are closed.
TEST(DescriptorLimitTest, AtTheLimitTheOldestIdleConnectionsMakeRoomForNewOnes) {
  LimitedServer server("ulimit -n 128");
  const unsigned short port = server.Port();
  ASSERT_NE(port, 0) << server.Log();
  std::vector<std::unique_ptr<testing::RawTlsClient>> idle;
  for (int i = 0; i < 200; ++i) {
    auto& client = idle.emplace_back(std::make_unique<testing::RawTlsClient>(port, 10));
    ASSERT_TRUE(client->Send(kHealth)) << "connection " << i << " was locked out\n" << server.Log();
    ASSERT_TRUE(client->ReadAnswer().starts_with("HTTP/1.1 200 ")) << "connection " << i;
  }
  const std::string newcomer = testing::RawExchange(port, kHealth);
  EXPECT_TRUE(newcomer.starts_with("HTTP/1.1 200 ")) << newcomer;
  // The first connections were closed to make room; the last one is still served.
  EXPECT_FALSE(idle.front()->Send(kHealth) && !idle.front()->ReadAnswer().empty());
  EXPECT_TRUE(idle.back()->Send(kHealth));
  EXPECT_TRUE(idle.back()->ReadAnswer().starts_with("HTTP/1.1 200 "));
  EXPECT_NE(server.Log().find("accepting: Too many open files"), std::string::npos);
}

}  // namespace
}  // namespace pursuit
