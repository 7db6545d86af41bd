// RestGET against a real loopback backend through the libcurl client: the answer, every row of
// the failure table, the query, the log lines and the owner going away.
#include "protocol/rest_get.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "rest_test_fixture.h"
#include "scripted_http_client.h"

namespace pursuit {
namespace {

using namespace std::chrono_literals;

// Adds counters to the loopback fixture so that a test can tell the result event, the error event
// and silence apart. A test registers its routes, starts the server, sends on the host and then
// runs frames until the host has no task left before it reads the counters.
class RestGetTest : public testing::RestFixture {
 protected:
  // Counts what the two events deliver.
  template <class T>
  void Watch(RestGET<T>& get) {
    // The handlers write to the fixture, which outlives a RestGET declared inside a test body.
    get.restEvent.Add([this](const std::optional<T>& answer) {
      ++answers;
      hadRecord = answer.has_value();
    });
    get.restEventError.Add([this] { ++errors; });
  }
  int answers = 0;
  int errors = 0;
  // Tells an answer without a record from one with a record; it means something only once answers
  // has been raised.
  bool hadRecord = false;
};

// Follows one request the whole way: the arguments pair up with the keys by position, the body is
// decoded, and the handler gets the record.
TEST_F(RestGetTest, DecodesTheAnswerForTheResultEventAndLogsNothingWithDebugOff) {
  std::string query;
  server.routes().Get(
      "/api/GetPlayerData", [&](const httplib::Request& req, httplib::Response& res) {
        // Runs while the server answers. The test reads the query only after the host is idle,
        // when the answer has been handled.
        query = req.get_param_value("gameId") + "|" + req.get_param_value("flag");
        res.set_content(R"({"Players": [{"id": "p1"}], "gameWinnerTeam": "outlaw"})",
                        "application/json");
      });
  server.Start();
  RestGET<GameData> get;
  get.function = Endpoint("GetPlayerData", {"gameId", "flag"});
  std::string received;  // what the handler saw of the record
  // The record is turned into text inside the handler, so a missing record or field shows up as a
  // readable difference instead of a bad access.
  get.restEvent.Add([&](const std::optional<GameData>& g) {
    received = g && g->Players
                   ? g->Players->at(0).id.value_or("?") + "|" + g->gameWinnerTeam.value_or("?")
                   : "no record";
  });
  Watch(get);
  // The log may already hold lines from setting up the scene, so only its growth is compared.
  const std::size_t logBefore = h.log().Entries().size();
  host->StartTask(get.Send(*host, {"g1", 0}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(query, "g1|0");
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(received, "p1|outlaw");
  EXPECT_EQ(h.log().Entries().size(), logBefore);
  EXPECT_EQ(client.InFlight(), 0u);
}

// The cases share one shape: one error event, no result event, and a last log line made of the URL
// and the cause.
TEST_F(RestGetTest, EachFailureLogsTheUrlAndTheErrorThenFiresTheErrorEventOnce) {
  auto& r = server.routes();
  r.Get("/api/Missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    // The body would decode as a TryCatchResponse, so the row shows that the status alone makes
    // the request fail.
    res.set_content("{\"found\": true}", "application/json");
  });
  r.Get("/api/Slow", [](const httplib::Request&, httplib::Response& res) {
    // Longer than the time-out of 1 set below, so the client gives up before this answer is sent.
    std::this_thread::sleep_for(1500ms);
    res.set_content("{}", "application/json");
  });
  r.Get("/api/Short", [](const httplib::Request&, httplib::Response& res) {
    // Announces 50 bytes, writes 4 and then ends the transfer by returning false, which the client
    // reports as bytes remaining.
    res.set_content_provider(50, "application/json",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write("{\"fo", 4);
                               return false;
                             });
  });
  server.Start();
  struct Case {
    const char* situation;
    AzureFunction function;
    // A fragment of the cause. The first letter is left out in two rows so that a capital or a
    // small one matches.
    std::string errorHas;
  };
  const Case cases[] = {
      {"HTTP status 404", Endpoint("Missing", {"id"}), "404 Not Found"},
      {"time-out", Endpoint("Slow", {"id"}), "imed out"},
      {"answer cut short", Endpoint("Short", {"id"}), "bytes remaining"},
      {"no connection",
       {Link{"http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/api"}, "Any", {"id"}},
       "onnect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    // The counters belong to the fixture and would otherwise carry over from the row before.
    answers = errors = 0;
    RestGET<TryCatchResponse> get;
    get.function = c.function;
    get.options.timeout = 1;
    Watch(get);
    host->StartTask(get.Send(*host, {"a"}));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(answers, 0);
    const LogEntry& last = h.log().Entries().back();
    EXPECT_EQ(last.level, LogLevel::Error);
    const std::string prefix = *c.function.Url({"a"}) + ": Error: ";
    // Finding the prefix at position 0 means the line starts with it; the search looks nowhere
    // else.
    EXPECT_EQ(last.text.rfind(prefix, 0), 0u) << last.text;
    EXPECT_NE(last.text.find(c.errorHas), std::string::npos) << last.text;
  }
}

// A third outcome next to result and error: the request itself succeeded, so the error event stays
// silent, and there is no record to hand over, so the result event does too. The log line is the
// only trace.
TEST_F(RestGetTest, AnHtmlPageWithStatus200FiresNeitherEventAndLogsTheDecodingError) {
  server.routes().Get("/api/Page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>Function host is not running.</body></html>", "text/html");
  });
  server.Start();
  RestGET<GameData> get;
  get.function = Endpoint("Page", {});
  Watch(get);
  host->StartTask(get.Send(*host, {}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(answers + errors, 0);
  const LogEntry& last = h.log().Entries().back();
  EXPECT_EQ(last.level, LogLevel::Error);
  // The URL ends in a question mark because the endpoint has no keys.
  EXPECT_EQ(last.text.rfind(server.Url("/api/Page?") + ": could not decode the answer: ", 0), 0u)
      << last.text;
}

TEST_F(RestGetTest, AnEmptyBodyWithSuccessGivesTheHandlersNoRecord) {
  server.routes().Get("/api/Empty",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  server.Start();
  RestGET<StringClass> get;
  get.function = Endpoint("Empty", {"gameId"});
  // Starts as true so that the false checked below can only come from the handler.
  hadRecord = true;
  Watch(get);
  host->StartTask(get.Send(*host, {"g"}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(hadRecord);
}

// The server splits and decodes the query itself, so equal parameters prove that the escaping was
// right.
TEST_F(RestGetTest, EachArgumentArrivesAsItsOwnTextInItsOneQueryValue) {
  httplib::Params received;
  server.routes().Get("/api/Echo", [&](const httplib::Request& req, httplib::Response& res) {
    received = req.params;
    res.set_content("\"ok\"", "application/json");
  });
  server.Start();
  RestGET<std::string> get;
  get.function = Endpoint("Echo", {"a", "b", "c"});
  Watch(get);
  // The ampersand, equals sign, plus, hash and question mark would split or change the query if
  // sent bare. The literal %20 must arrive as those three characters, not as a space.
  const std::string tricky = "Anna & Bo = 2 + 2? #ø🦊%20";
  // A text, an integer and a UUID go through one argument list. The UUID is parsed from capitals
  // and arrives in small letters.
  host->StartTask(
      get.Send(*host, {tricky, -7, *Uuid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E")}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(answers, 1);
  const httplib::Params expected{
      {"a", tricky}, {"b", "-7"}, {"c", "0f8fad5b-d9cb-469f-a165-70867728950e"}};
  // Compares the complete set of parameters, so one too many fails as well.
  EXPECT_EQ(received, expected);
}

// The answer line is written from the decoded record, not from the body: FOUND appears under the
// field's own name and the unknown member extra is gone.
TEST_F(RestGetTest, WithDebugOnLogsTheRequestAndTheDecodedAnswer) {
  server.routes().Get("/api/Status", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"FOUND\": true, \"extra\": 1}", "application/json");
  });
  server.Start();
  RestGET<TryCatchResponse> get;
  get.function = Endpoint("Status", {"gameId"});
  get.options.debug = true;
  host->StartTask(get.Send(*host, {"g 1"}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Logged(LogLevel::Info, "GET: " + server.Url("/api/Status?gameId=g%201")));
  EXPECT_TRUE(Logged(LogLevel::Info, "Response: {\"found\":true}"));
}

TEST_F(RestGetTest, AnAnswerPastItsLimitReachesTheHandlersCutWithOneWarning) {
  server.routes().Get("/api/Pings", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"pingType": 1}, {"pingType": 2}, {"pingType": 3}])", "application/json");
  });
  server.Start();
  RestGET<std::vector<Ping>> get;
  get.function = Endpoint("Pings", {"gameId"});
  // Three pings against a limit of 2 leave two for the handler and one to be counted in the
  // warning.
  get.options.limits.pings = 2;
  std::size_t received = 0;
  get.restEvent.Add([&](const std::optional<std::vector<Ping>>& p) { received = p->size(); });
  const std::size_t logBefore = h.log().Entries().size();
  host->StartTask(get.Send(*host, {"g1"}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(received, 2u);
  // Debug is off, so the warning is the one line added.
  ASSERT_EQ(h.log().Entries().size(), logBefore + 1);
  EXPECT_TRUE(Logged(LogLevel::Warning, server.Url("/api/Pings?gameId=g1") +
                                            ": 1 pings past the first 2 ignored (limits.pings)"));
}

TEST_F(RestGetTest, HandlersRunInTheOrderTheAnswersComplete) {
  server.routes().Get("/api/Wait", [](const httplib::Request& req, httplib::Response& res) {
    // The delay comes from the query, so the request sent first takes 400 ms and the second none.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.get_param_value("ms"))));
    res.set_content("\"" + req.get_param_value("ms") + "\"", "application/json");
  });
  server.Start();
  RestGET<std::string> get;
  get.function = Endpoint("Wait", {"ms"});
  std::vector<std::string> order;
  // Dereferences without a check, as each answer of this route carries a text.
  get.restEvent.Add([&](const std::optional<std::string>& s) { order.push_back(*s); });
  host->StartTask(get.Send(*host, {400}));
  host->StartTask(get.Send(*host, {0}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(order, (std::vector<std::string>{"0", "400"}));
}

TEST_F(RestGetTest, ARequestWhoseOwnerGoesAwayIsAbandonedAndFiresNothing) {
  // Shared with the route's handler, which the server keeps beyond the end of the test body.
  auto release = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> arrived{0};
  server.routes().Get("/api/Hold",
                      [release, &arrived](const httplib::Request&, httplib::Response& res) {
                        ++arrived;
                        // The wait ends after about two seconds (400 times 5 ms) even if the test
                        // stops early and never sets the flag.
                        for (int i = 0; i < 400 && !*release; ++i)
                          std::this_thread::sleep_for(5ms);
                        res.set_content("\"late\"", "application/json");
                      });
  server.Start();
  RestGET<std::string> get;
  get.function = Endpoint("Hold", {});
  Watch(get);
  host->StartTask(get.Send(*host, {}));
  // Waits until the backend has the request, so that what is dropped below is truly under way and
  // not merely queued.
  ASSERT_TRUE(RunUntil([&] { return arrived.load() == 1; }));
  EXPECT_EQ(client.InFlight(), 1u);
  h.engine().Destroy(host->gameObject());
  h.Frame();
  // The answer is still held back at this point, so the count falls because of the destroyed owner
  // and not because the request ended.
  EXPECT_EQ(client.InFlight(), 0u);
  *release = true;
  // Gives the released answer real time to come in, as frames alone may pass faster than the
  // network.
  for (int i = 0; i < 30; ++i) {
    h.Frame();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(answers + errors, 0);
}

// Ten sends give four requests and six refusals. The limit matters when requests are started
// faster than they end; without it they would pile up for as long as the time-out lasts.
TEST_F(RestGetTest, ABackendThatDoesNotAnswerHoldsOnlyAFewRequestsOfOneObject) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> arrived{0};
  server.routes().Get("/api/Hold",
                      [release, &arrived](const httplib::Request&, httplib::Response& res) {
                        ++arrived;
                        // Holds for up to ten seconds, well beyond what the checks below need.
                        for (int i = 0; i < 2000 && !*release; ++i)
                          std::this_thread::sleep_for(5ms);
                        res.set_content("\"late\"", "application/json");
                      });
  server.Start();
  RestGET<std::string> get;
  get.function = Endpoint("Hold", {});
  // Long enough that no request ends by time-out while the four are counted.
  get.options.timeout = 3600;
  Watch(get);
  // One poll a frame for ten frames, as a short period against a long time-out would give.
  for (int i = 0; i < 10; ++i) {
    host->StartTask(get.Send(*host, {}));
    h.Frame();
  }
  ASSERT_TRUE(RunUntil([&] { return arrived.load() == 4; }));
  // Ten more frames show that a refused send is not kept and sent later.
  h.Frame(10);
  EXPECT_EQ(client.InFlight(), 4u);
  EXPECT_EQ(arrived.load(), 4);
  EXPECT_TRUE(Logged(LogLevel::Warning,
                     "Hold: 4 requests are still waiting for an answer; this one is not sent"));
  *release = true;
  ASSERT_TRUE(RunUntilIdle());
  // The refused sends fire neither event: four answers, no errors.
  EXPECT_EQ(answers, 4);
  EXPECT_EQ(errors, 0);
  // Once they have ended, the object sends again.
  host->StartTask(get.Send(*host, {}));
  ASSERT_TRUE(RunUntilIdle());
  // Four from the first round and this one, so ended requests give their places back.
  EXPECT_EQ(arrived.load(), 5);
}

// The count is checked before anything goes out. Neither event fires, so a caller waiting for one
// learns of the mistake from the log alone.
TEST_F(RestGetTest, TooFewArgumentsForTheKeysSendNothingAndSayWhy) {
  std::atomic<int> arrived{0};
  server.routes().Get("/api/Two", [&](const httplib::Request&, httplib::Response&) { ++arrived; });
  server.Start();
  RestGET<std::string> get;
  get.function = Endpoint("Two", {"a", "b"});
  Watch(get);
  host->StartTask(get.Send(*host, {"only"}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(arrived.load(), 0);
  EXPECT_EQ(answers + errors, 0);
  EXPECT_TRUE(Logged(LogLevel::Error,
                     "Two: 2 query keys but 1 arguments; pass one argument per configured key"));
}

// Send only builds the task; the request goes out when StartTask runs it. Dropping the returned
// task therefore means no request.
TEST_F(RestGetTest, NothingIsSentBeforeTheTaskIsStarted) {
  std::atomic<int> arrived{0};
  server.routes().Get("/api/Any", [&](const httplib::Request&, httplib::Response&) { ++arrived; });
  server.Start();
  RestGET<std::string> get;
  get.function = Endpoint("Any", {});
  FrameTask task = get.Send(*host, {});
  h.Frame(5);
  // Real time as well as frames, so that a request sent by mistake could reach the server and be
  // counted.
  std::this_thread::sleep_for(50ms);
  h.Frame(5);
  EXPECT_EQ(arrived.load(), 0);
  EXPECT_EQ(client.InFlight(), 0u);
}

// Offline, as the headless runner without a backend: the error reaches the caller in a frame,
// never inside the StartTask that sent it.
TEST(RestGetOfflineTest, TheErrorEventFiresInTheNextFrameNotInsideStartTask) {
  // No HTTP client is passed in, unlike in the fixture.
  testing::EngineHarness offline;
  testing::Host* owner = nullptr;
  offline.LoadScene("S",
                    [&](Scene& s) { owner = &s.CreateRoot("Host").AddComponent<testing::Host>(); });
  RestGET<std::string> get;
  get.function = {Link{"https://backend.invalid/api"}, "Any", {}};
  int errors = 0;
  get.restEventError.Add([&] { ++errors; });
  owner->StartTask(get.Send(*owner, {}));
  // Code after StartTask can rely on its handler not having run yet.
  EXPECT_EQ(errors, 0);
  offline.Frame();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(owner->RunningTaskCount(), 0u);
}

// Result handlers run one at a time in the order the answers complete, not the order sent.
TEST(RestGetOrderTest, HandlersRunInTheOrderTheAnswersComplete) {
  // Declared before the harness, which gets its address, and so destroyed after it.
  testing::ScriptedHttpClient backend;
  testing::EngineHarness h(1.0 / 60, &backend);
  testing::Host* owner = nullptr;
  h.LoadScene("S", [&](Scene& s) { owner = &s.CreateRoot("Host").AddComponent<testing::Host>(); });
  std::vector<std::string> order;
  RestGET<std::string> first;
  RestGET<std::string> second;
  first.function = {Link{std::string(testing::ScriptedHttpClient::kBase) + "/api"}, "First", {}};
  second.function = {Link{std::string(testing::ScriptedHttpClient::kBase) + "/api"}, "Second", {}};
  first.restEvent.Add(
      [&](const std::optional<std::string>& a) { order.push_back(a.value_or("")); });
  second.restEvent.Add(
      [&](const std::optional<std::string>& a) { order.push_back(a.value_or("")); });
  backend.Answer("First", R"("one")");
  backend.Answer("Second", R"("two")");
  // The first answer is ready but kept back until Release, which fixes the order without any real
  // waiting.
  backend.Hold("First");
  owner->StartTask(first.Send(*owner, {}));
  owner->StartTask(second.Send(*owner, {}));
  // Three frames are enough for the second answer, while the first stays in flight.
  h.Frame(3);
  EXPECT_EQ(order, (std::vector<std::string>{"two"}));
  backend.Release("First");
  h.Frame();
  EXPECT_EQ(order, (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(backend.InFlight(), 0u);
}

}  // namespace
}  // namespace pursuit
