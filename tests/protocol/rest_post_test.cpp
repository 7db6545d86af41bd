// RestPOST against a real loopback backend: the body and its header arrive, and whatever
// answer came back is decoded for the result event, whatever the outcome.
#include "protocol/rest_post.h"

#include <gtest/gtest.h>

#include "rest_test_fixture.h"

namespace pursuit {
namespace {

class RestPostTest : public testing::RestFixture {};

// The query key and the body travel together: the key goes into the URL with its space escaped,
// the body goes out byte for byte as EncodeBody wrote it.
TEST_F(RestPostTest, SendsTheBodyAsJsonAndDecodesTheAnswer) {
  std::string body, type, key;
  server.routes().Post("/api/JoinGame", [&](const httplib::Request& req, httplib::Response& res) {
    body = req.body;
    type = req.get_header_value("Content-Type");
    key = req.get_param_value("gameKey");
    res.set_content(R"({"gameId": "g7", "gameKey": "K7", "result": 1})", "application/json");
  });
  server.Start();
  RestPOST<GameJoinResponse> post;
  post.function = Endpoint("JoinGame", {"gameKey"});
  post.options.debug = true;
  std::optional<GameJoinResponse> received;
  // Copies the record, since it is checked after the request has ended.
  post.restEvent.Add([&](const std::optional<GameJoinResponse>& r) { received = r; });
  const std::string data = EncodeBody(JoinGameSend{"id-1", "0", "U8O4cmVu"});
  host->StartTask(post.Send(*host, data, {"K 7"}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(body, data);
  EXPECT_EQ(type, "application/json");
  EXPECT_EQ(key, "K 7");
  ASSERT_TRUE(received);
  EXPECT_EQ(received->gameId, "g7");
  EXPECT_TRUE(Logged(LogLevel::Info, "GET: " + server.Url("/api/JoinGame?gameKey=K%207")));
  // createdBy was not in the answer and is written as null, because the line shows the decoded
  // record with its fields in fixed order.
  EXPECT_TRUE(Logged(LogLevel::Info,
                     R"(Response: {"createdBy":null,"gameId":"g7","gameKey":"K7","result":1})"));
}

// Unlike RestGET, a POST has no separate error path here. What decides is whether the body
// decodes: a 409 with JSON gives a record, an unreachable backend gives the event without one, and
// an HTML body gives no event at all.
TEST_F(RestPostTest, AFailedPostStillReachesTheResultEventWithWhatArrived) {
  server.routes().Post("/api/Refuse", [](const httplib::Request&, httplib::Response& res) {
    res.status = 409;
    res.set_content(R"({"gameKey": "taken"})", "application/json");
  });
  server.routes().Post("/api/Broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("<h1>Internal error</h1>", "text/html");
  });
  server.Start();
  struct Case {
    const char* situation;
    AzureFunction function;
    // Zero or one; record is only meaningful when it is one.
    int events;
    bool record;
  };
  const Case cases[] = {
      {"unreachable: no body, no record",
       {Link{"http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/api"}, "X", {}},
       1,
       false},
      {"error status with a JSON body: decoded anyway", Endpoint("Refuse", {}), 1, true},
      {"error status with an HTML body: undecodable, nothing fires", Endpoint("Broken", {}), 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    // A new object for each row, so handlers do not add up over the rows.
    RestPOST<StringClass> post;
    post.function = c.function;
    int events = 0;
    bool record = false;
    post.restEvent.Add([&](const std::optional<StringClass>& r) {
      ++events;
      record = r.has_value();
    });
    host->StartTask(post.Send(*host, "{}", {}));
    // The host being idle also covers the row in which nothing fires; waiting for an event would
    // never end there.
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(record, c.record);
  }
}

}  // namespace
}  // namespace pursuit
