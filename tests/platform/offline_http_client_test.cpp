#include "platform/headless/offline_http_client.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

// Results change only inside Poll(), as for every client: a failure never reaches the caller
// inside the call that sends.
TEST(OfflineHttpClientTest, ACallFailsAtTheNextPollNotInsideSend) {
  OfflineHttpClient client;
  HttpRequest request;
  request.url = "https://backend.invalid/api/GetStats";
  const auto call = client.Send(request);
  EXPECT_FALSE(call->Done());
  EXPECT_EQ(call->Response().outcome, HttpOutcome::InProgress);
  EXPECT_EQ(client.InFlight(), 1u);
  client.Poll();
  ASSERT_TRUE(call->Done());
  EXPECT_EQ(call->Response().outcome, HttpOutcome::ConnectionError);
  EXPECT_NE(call->Response().error.find("https://backend.invalid/api/GetStats"), std::string::npos);
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST(OfflineHttpClientTest, ACancelledCallIsForgotten) {
  OfflineHttpClient client;
  auto call = client.Send({});
  call.reset();
  EXPECT_EQ(client.InFlight(), 0u);
  client.Poll();
  EXPECT_EQ(client.InFlight(), 0u);
}

}  // namespace
}  // namespace pursuit
