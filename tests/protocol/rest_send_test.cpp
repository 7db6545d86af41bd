// RestSEND against a real loopback backend: the request goes out, its answer is ignored.
#include "protocol/rest_send.h"

#include <gtest/gtest.h>

#include <atomic>

#include "protocol/number_format.h"
#include "rest_test_fixture.h"

namespace pursuit {
namespace {

class RestSendTest : public testing::RestFixture {};

// The status 500 is chosen to show that a failure leaves no trace: no log line, and no request
// still in flight once the task has ended.
TEST_F(RestSendTest, SendsTheQueryAndIgnoresTheOutcome) {
  httplib::Params received;
  std::atomic<int> arrived{0};
  server.routes().Get("/api/SendPlayerData",
                      [&](const httplib::Request& req, httplib::Response& res) {
                        received = req.params;
                        ++arrived;
                        res.status = 500;
                      });
  server.Start();
  RestSEND send;
  send.function = Endpoint("SendPlayerData", {"id", "x", "lat"});
  const std::size_t logBefore = h.log().Entries().size();
  // Positions are turned into text by FormatPosition first, so the server sees -3456789 and
  // 55.00571 without an exponent or extra digits.
  host->StartTask(send.Send(*host, {"p1", FormatPosition(-3456789.0f), FormatPosition(55.00571f)}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(arrived.load(), 1);
  const httplib::Params expected{{"id", "p1"}, {"x", "-3456789"}, {"lat", "55.00571"}};
  EXPECT_EQ(received, expected);
  EXPECT_EQ(h.log().Entries().size(), logBefore);
  EXPECT_EQ(client.InFlight(), 0u);
}

// The backend answers with JSON, yet the log grows by exactly one line, so debug shows what was
// sent and never what came back.
TEST_F(RestSendTest, WithDebugOnWritesOnlyTheRequestLine) {
  server.routes().Get("/api/LeaveGame", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"ignored\": true}", "application/json");
  });
  server.Start();
  RestSEND send;
  send.function = Endpoint("LeaveGame", {"gameId", "playerId"});
  send.options.debug = true;
  const std::size_t logBefore = h.log().Entries().size();
  host->StartTask(send.Send(*host, {"g", "p"}));
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(h.log().Entries().size(), logBefore + 1);
  EXPECT_EQ(h.log().Entries().back().text,
            "GET: " + server.Url("/api/LeaveGame?gameId=g&playerId=p"));
}

}  // namespace
}  // namespace pursuit
