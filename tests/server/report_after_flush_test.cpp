// A position report over a real loopback connection, on a real SQLite file whose log flush the
// test holds or fails: the report is answered on its network thread only after its flush, and
// a failed flush answers an error, never a 200.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine_harness.h"
#include "http/api_router.h"
#include "http/https_server.h"
#include "http/self_signed_certificate.h"
#include "raw_tls_client.h"
#include "store/sqlite_store.h"
#include "test_game.h"

namespace pursuit {
namespace {

using testing::kAnn;
using testing::kBob;

// The log's flush as the test lets it go: at once, held until released, or refused.
enum class FlushMode { pass, hold, fail };
// Guards the four variables below. The test thread sets them while a server thread reads them
// inside a flush, and they outlive each test.
std::mutex gateMutex;
// Signals both ways, to the test that a flush is held and to the flush that it may go on, so each
// wait names its own condition.
std::condition_variable gateChanged;
FlushMode mode = FlushMode::pass;
bool held = false;  // a flush waits at the gate
bool released = false;

// The store calls this in place of its own flush. In fail mode it returns false without touching
// the disk; in hold mode it announces itself and sleeps, giving up the lock so that the test can
// release it.
bool GatedFlush(int fd) {
  std::unique_lock lock(gateMutex);
  if (mode == FlushMode::fail)
    return false;
  if (mode == FlushMode::hold) {
    held = true;
    gateChanged.notify_all();
    gateChanged.wait(lock, [] { return released; });
  }
  // The lock is still held here, so gated flushes run one at a time and SetMode waits for a
  // running one.
  return SqliteStore::FlushToDisk(fd);
}

// Clears both flags, since a release left by the last TearDown would let the next held flush
// straight through. Call it only when no flush waits: one that had not yet woken would find
// released false again and sleep on.
void SetMode(FlushMode m) {
  std::lock_guard lock(gateMutex);
  mode = m;
  held = false;
  released = false;
}

// Waits without a limit. held stays true until the next SetMode, so a flush that reached the gate
// first is not missed.
void AwaitHeldFlush() {
  std::unique_lock lock(gateMutex);
  gateChanged.wait(lock, [] { return held; });
}

// released stays true, so later flushes pass even in hold mode until SetMode is called.
void ReleaseFlush() {
  std::lock_guard lock(gateMutex);
  released = true;
  gateChanged.notify_all();
}

class ReportAfterFlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the game set up below is written through the same gated store.
    SetMode(FlushMode::pass);
    WriteSelfSignedCertificate(dir.path() / "cert.pem", dir.path() / "key.pem");
    const auto created = service.CreateNewGame(kAnn, testing::Params(), "home");
    game = *created.gameId;
    for (const auto& [id, name] : {std::pair{kAnn, "QW5u"}, {kBob, "Qm9i"}})
      ASSERT_EQ(service.JoinGame(*created.gameKey, id, name).result, JoinResult::Joined);
    service.SetOutlaw(game, kBob);
    service.StartGame(game, kAnn);
    // One network thread: a report that held it would hold every other request too.
    server.emplace(
        "127.0.0.1", 0, dir.path() / "cert.pem", dir.path() / "key.pem",
        [this](const HttpQuery& q) {
          // A request the router gives no answer for becomes a 404.
          auto a = router.Handle(q);
          return a ? std::move(*a) : HttpAnswer::Text(404, "none");
        },
        [this](const HttpQuery& q) {
          return router.AnswersLater(q) ? HttpsServer::RunOn::answeredLater
                                        : HttpsServer::RunOn::networkThread;
        },
        [this](const HttpQuery& q, HttpsServer::Reply reply) { router.HandleLater(q, reply); });
    // Run keeps its thread until TearDown calls Stop.
    thread = std::thread([this] { server->Run(1, 1, 1); });
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may leave a flush held; it must be let go before
    // Stop and join wait on the server's threads.
    ReleaseFlush();
    server->Stop();
    thread.join();
  }

  std::string Request(const std::string& target) const {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
  }
  // Latitude is text so that a test can also send something that is no number.
  std::string Report(const std::string& latitude) const {
    return Request("/api/SendPlayerData?id=" + kAnn + "&x=1&y=2&latitude=" + latitude +
                   "&longitude=8&extra0=0&extra1=1&gameId=" + game);
  }
  std::string Status() const { return Request("/api/GetGameStatus?gameId=" + game); }
  // Reads the game from the service, not from an answer. Ann joined first, so she is taken as the
  // front player.
  double AnnsLatitude() {
    return service.Settled(game, service.CurrentTime())->players.front().latitude;
  }

  // Each member is built from those above it. They are destroyed in reverse, so the server goes
  // before the router its handlers call, and the folder goes last.
  testing::TempDir dir;
  SqliteStore store{dir.path() / "pursuit.db", "full", SqliteStore::kDefaultLogLimitBytes,
                    &GatedFlush};
  IdSource ids{5};
  GameService service{store, RuleSettings{}, [] { return UtcInstant(std::chrono::seconds(1)); },
                      ids};
  ClientConfig client = LoadClientConfig(PURSUIT_SHIPPED_CONFIG);
  ApiRouter router{service, client, [] { return true; }};
  std::string game;
  std::optional<HttpsServer> server;
  std::thread thread;
};

TEST_F(ReportAfterFlushTest, AReportIsAnsweredOnlyOnceItsFlushIsDone) {
  testing::RawTlsClient reporter(server->port(), 20);
  testing::RawTlsClient other(server->port(), 20);
  ASSERT_TRUE(reporter.connected() && other.connected());
  SetMode(FlushMode::hold);
  ASSERT_TRUE(reporter.Send(Report("47.002")));
  // From here the report is known to be inside its flush, so the checks below do not depend on
  // timing.
  AwaitHeldFlush();
  // The network thread is free meanwhile: another connection is answered.
  ASSERT_TRUE(other.Send(Status()));
  EXPECT_NE(other.ReadAnswer().find("200 OK"), std::string::npos);
  EXPECT_FALSE(reporter.Readable()) << "answered before its flush";
  ReleaseFlush();
  EXPECT_NE(reporter.ReadAnswer().find("HTTP/1.1 200 OK"), std::string::npos);
  EXPECT_DOUBLE_EQ(AnnsLatitude(), 47.002);
}

TEST_F(ReportAfterFlushTest, AReportWhoseFlushFailedIsAnErrorAndSoIsEveryLaterOne) {
  testing::RawTlsClient reporter(server->port(), 20);
  ASSERT_TRUE(reporter.connected());
  SetMode(FlushMode::fail);
  ASSERT_TRUE(reporter.Send(Report("47.002")));
  EXPECT_NE(reporter.ReadAnswer().find("HTTP/1.1 500 "), std::string::npos);
  // The disk works again, yet the next report must still get a 500: one failed flush is not
  // forgotten.
  SetMode(FlushMode::pass);
  ASSERT_TRUE(reporter.Send(Report("47.003")));
  EXPECT_NE(reporter.ReadAnswer().find("HTTP/1.1 500 "), std::string::npos);
}

TEST_F(ReportAfterFlushTest, AReportOfNoPlayerIsRefusedAfterTheWriteRan) {
  testing::RawTlsClient reporter(server->port(), 20);
  const std::string stranger = "e0000000-0000-4000-8000-000000000005";
  ASSERT_TRUE(
      reporter.Send(Request("/api/SendPlayerData?id=" + stranger +
                            "&x=1&y=2&latitude=47&longitude=8&extra0=0&extra1=1&gameId=" + game)));
  EXPECT_NE(reporter.ReadAnswer().find("HTTP/1.1 409 "), std::string::npos);
  // The same connection carries all three reports, so a 409 and a 400 must leave it usable for the
  // good one.
  ASSERT_TRUE(reporter.Send(Report("north")));
  EXPECT_NE(reporter.ReadAnswer().find("HTTP/1.1 400 "), std::string::npos);
  ASSERT_TRUE(reporter.Send(Report("47.004")));
  const std::string answer = reporter.ReadAnswer();
  EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
  EXPECT_DOUBLE_EQ(AnnsLatitude(), 47.004);
}

}  // namespace
}  // namespace pursuit
