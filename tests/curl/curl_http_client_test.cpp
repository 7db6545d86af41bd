// The libcurl client against real loopback servers: outcomes, limits, reuse, TLS.
#include "platform/curl/curl_http_client.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "engine_harness.h"
#include "loopback_server.h"

namespace pursuit {
namespace {

using testing::LoopbackServer;
using namespace std::chrono_literals;

// 16 MiB, or 16,777,216 bytes; the limit tests build bodies of exactly this size and of one byte
// more.
constexpr std::size_t kLimit = 16 * 1024 * 1024;

CurlHttpClient::Options TestOptions() {
  return {"Pursuit/test", "", kLimit};
}

// Polls as the frame loop would until the call is done (or 20 s of wall-clock time passed).
const HttpResponse& Finish(CurlHttpClient& client, HttpCall& call) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!call.Done() && std::chrono::steady_clock::now() < deadline) {
    client.Poll();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(call.Done());
  // The caller reads this by reference, so it must keep the HttpCall alive meanwhile.
  return call.Response();
}

HttpRequest Get(const std::string& url, double timeout = 5) {
  HttpRequest r;
  r.url = url;
  r.timeoutSeconds = timeout;
  return r;
}

// Members are destroyed in reverse order, so the client drops its transfers before the server
// goes. Tests register their routes first, then call Start, then ask for URLs.
class CurlHttpClientTest : public ::testing::Test {
 protected:
  LoopbackServer server;
  CurlHttpClient client{TestOptions()};
};

TEST_F(CurlHttpClientTest, ReportsEachOutcomeWithStatusBodyAndErrorText) {
  auto& r = server.routes();
  r.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"a\":1}", "application/json");
  });
  r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("gone", "text/plain");
  });
  r.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    // Longer than the 1 s timeout of its case, so the client gives up before a status line arrives
    // and the status stays 0.
    std::this_thread::sleep_for(1500ms);
    res.set_content("late", "text/plain");
  });
  r.Get("/short", [](const httplib::Request&, httplib::Response& res) {
    // Announces 100 bytes, sends 3 and closes the connection.
    res.set_content_provider(100, "text/plain",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write("abc", 3);
                               // False makes httplib break off the answer: 3 of the 100 announced
                               // bytes have gone out, and the missing 97 are what the expected
                               // error text counts.
                               return false;
                             });
  });
  server.Start();

  struct Case {
    std::string url;
    double timeout;
    HttpOutcome outcome;
    long status;
    std::string body;
    std::string errorHas;
  };
  // A failed call can still carry data: the 404 keeps its body, and the answer cut short keeps its
  // 200 and the 3 bytes that came.
  const Case cases[] = {
      {server.Url("/ok"), 5, HttpOutcome::Success, 200, "{\"a\":1}", ""},
      {server.Url("/missing"), 5, HttpOutcome::ProtocolError, 404, "gone", "404 Not Found"},
      {server.Url("/slow"), 1, HttpOutcome::ConnectionError, 0, "", "imed out"},
      {server.Url("/short"), 5, HttpOutcome::DataProcessingError, 200, "abc", "97 bytes"},
      {"http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/x", 5,
       HttpOutcome::ConnectionError, 0, "", "onnect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto call = client.Send(Get(c.url, c.timeout));
    const HttpResponse& res = Finish(client, *call);
    EXPECT_EQ(res.outcome, c.outcome);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.body, c.body);
    EXPECT_NE(res.error.find(c.errorHas), std::string::npos) << res.error;
    // Finding an empty string succeeds in whatever text there is, so a success needs this second
    // check that no error was set.
    if (c.errorHas.empty()) {
      EXPECT_EQ(res.error, "");
    }
  }
}

// Answers one connection with the given bytes as they are; httplib cannot send a reason phrase
// of its own.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, answer] {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0)
        return;
      char request[4096];
      // The request is read before the answer goes out, since closing a socket with unread bytes
      // can reset the connection and lose the answer. One read of up to 4096 bytes has room for
      // the short GET sent here.
      [[maybe_unused]] const auto got = ::read(c, request, sizeof request);
      [[maybe_unused]] const auto sent = ::write(c, answer.data(), answer.size());
      ::close(c);
    });
  }
  // On Linux the shutdown wakes a thread still blocked in accept; without it, join would hang in a
  // test whose client failed to connect. The join is needed because destroying a joinable
  // std::thread ends the program.
  ~RawAnswerServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The byte fc is a letter in Latin-1 but not valid UTF-8 by itself, so the client puts U+FFFD in
// its place and keeps the rest of the line. The \xfc escape ends at the g, which is no hex digit.
TEST_F(CurlHttpClientTest, AStatusLineInLatin1BecomesUtf8Text) {
  RawAnswerServer raw(
      "HTTP/1.1 503 Dienst nicht verf\xfcgbar\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  auto call = client.Send(Get(raw.Url()));
  const HttpResponse& res = Finish(client, *call);
  EXPECT_EQ(res.outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(res.error, "HTTP/1.1 503 Dienst nicht verf\uFFFDgbar");
}

TEST_F(CurlHttpClientTest, FollowsAFewRedirectsAndCountsAnUnfollowedOneAsAFailure) {
  auto& r = server.routes();
  r.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("here", "text/plain");
  });
  r.Get("/moved",
        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok", 302); });
  r.Post("/moved-post", [](const httplib::Request&, httplib::Response& res) {
    // 307 asks for the same method and body again, so /ok-post must receive the POST with its b.
    res.set_redirect("/ok-post", 307);
  });
  r.Post("/ok-post", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("posted " + req.body, "text/plain");
  });
  r.Get("/loop",
        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 302); });
  // Without a Location header there is nothing to follow, and the 302 is the final answer.
  r.Get("/nowhere", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
  server.Start();

  auto moved = client.Send(Get(server.Url("/moved")));
  EXPECT_EQ(Finish(client, *moved).outcome, HttpOutcome::Success);
  EXPECT_EQ(moved->Response().status, 200);
  EXPECT_EQ(moved->Response().body, "here");

  HttpRequest post = Get(server.Url("/moved-post"));
  post.method = "POST";
  post.body = "b";
  auto posted = client.Send(post);
  EXPECT_EQ(Finish(client, *posted).body, "posted b");

  for (const char* path : {"/loop", "/nowhere"}) {
    SCOPED_TRACE(path);
    auto call = client.Send(Get(server.Url(path)));
    const HttpResponse& res = Finish(client, *call);
    EXPECT_EQ(res.outcome, HttpOutcome::ProtocolError);
    EXPECT_EQ(res.status, 302);
    EXPECT_NE(res.error.find("redirect"), std::string::npos) << res.error;
  }
}

TEST_F(CurlHttpClientTest, NothingMovesOutsidePollAndManyRequestsRunSideBySide) {
  std::atomic<int> served{0};
  server.routes().Get("/n", [&](const httplib::Request& req, httplib::Response& res) {
    ++served;
    res.set_content(req.get_param_value("i"), "text/plain");
  });
  server.Start();
  std::vector<std::unique_ptr<HttpCall>> calls;
  for (int i = 0; i < 5; ++i)
    calls.push_back(client.Send(Get(server.Url("/n?i=" + std::to_string(i)))));
  // Long enough for a loopback request to arrive if Send had started one. With no Poll so far, the
  // server must have seen nothing.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(served.load(), 0);
  EXPECT_FALSE(calls[0]->Done());
  // Polling for the first call can move the others along too. Each request carries its index and
  // must get it back, which shows that answers are not mixed up.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Finish(client, *calls[static_cast<std::size_t>(i)]).body, std::to_string(i));
  // The five HttpCall objects still exist here: a finished transfer leaves the set by itself, not
  // when its call is destroyed.
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlHttpClientTest, ReusesTheConnectionAndNamesItselfInTheUserAgent) {
  std::mutex m;
  // The client's port stays the same while a connection is reused, so a new connection would add a
  // second entry.
  std::set<int> ports;
  std::set<std::string> agents;
  server.routes().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(m);
    ports.insert(req.remote_port);
    agents.insert(req.get_header_value("User-Agent"));
    res.set_content("x", "text/plain");
  });
  server.Start();
  for (int i = 0; i < 3; ++i) {
    auto call = client.Send(Get(server.Url("/")));
    EXPECT_EQ(Finish(client, *call).outcome, HttpOutcome::Success);
  }
  EXPECT_EQ(ports.size(), 1u) << "each request opened a new connection";
  EXPECT_EQ(agents, std::set<std::string>{"Pursuit/test"});
}

TEST_F(CurlHttpClientTest, PostsTheBodyWithItsHeaders) {
  std::string body, type;
  server.routes().Post("/p", [&](const httplib::Request& req, httplib::Response& res) {
    body = req.body;
    type = req.get_header_value("Content-Type");
    res.set_content("{}", "application/json");
  });
  server.Start();
  HttpRequest request = Get(server.Url("/p"));
  request.method = "POST";
  request.body = "{\"k\":\"v\u00e9\"}";
  request.headers.emplace_back("Content-Type", "application/json");
  auto call = client.Send(request);
  EXPECT_EQ(Finish(client, *call).outcome, HttpOutcome::Success);
  EXPECT_EQ(body, request.body);
  EXPECT_EQ(type, "application/json");
}

// The limit is inclusive: a body of 16,777,216 bytes passes and one of 16,777,217 fails.
TEST_F(CurlHttpClientTest, AnAnswerOverTheLimitFailsAsIncomplete) {
  const std::string exact(kLimit, 'a');
  const std::string over(kLimit + 1, 'a');
  auto& r = server.routes();
  r.Get("/exact", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(exact, "text/plain");
  });
  r.Get("/over", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(over, "text/plain");
  });
  // Without a length in advance, only the received bytes can tell.
  r.Get("/over-chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
          // Pieces of 1 MiB: sixteen full ones reach 16,777,216 bytes, then the seventeenth has n
          // = 1 and ends the body through done.
          const std::size_t n = std::min<std::size_t>(1 << 20, over.size() - offset);
          sink.write(over.data() + offset, n);
          if (offset + n == over.size())
            sink.done();
          return true;
        });
  });
  server.Start();
  auto ok = client.Send(Get(server.Url("/exact")));
  EXPECT_EQ(Finish(client, *ok).outcome, HttpOutcome::Success);
  EXPECT_EQ(ok->Response().body.size(), kLimit);
  for (const char* path : {"/over", "/over-chunked"}) {
    SCOPED_TRACE(path);
    auto call = client.Send(Get(server.Url(path)));
    const HttpResponse& res = Finish(client, *call);
    EXPECT_EQ(res.outcome, HttpOutcome::DataProcessingError);
    // Unlike an answer cut short, an oversized one hands over none of the bytes received.
    EXPECT_TRUE(res.body.empty());
    EXPECT_NE(res.error.find("larger than"), std::string::npos) << res.error;
  }
}

std::string Gzipped(const std::string& plain) {
  // The extra 32 bytes leave room for gzip's header and trailer, which are longer than zlib's, so
  // that a single deflate call can finish the stream.
  uLongf size = compressBound(static_cast<uLong>(plain.size())) + 32;
  std::string out(size, '\0');
  z_stream z{};
  // Window bits of 15 ask for the largest window, and the added 16 for a gzip wrapper instead of a
  // zlib one.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The server gzips large answers only for a client that asks; the limit holds for the body
// as decoded, so a small gzipped body cannot blow up past it.
TEST_F(CurlHttpClientTest, AsksForGzipAndDecodesItWithinTheLimit) {
  const std::string answer = "{\"players\":[" + std::string(4000, '7') + "]}";
  // The spaces of /bomb shrink to roughly 16 KB, about a thousandth, so nothing but the decoded
  // size can trip the limit.
  const struct {
    const char* path;
    std::string plain;
    HttpOutcome outcome;
  } cases[] = {
      {"/answer", answer, HttpOutcome::Success},
      {"/bomb", std::string(kLimit + 1, ' '), HttpOutcome::DataProcessingError},
  };
  for (const auto& c : cases) {
    const std::string body = Gzipped(c.plain);
    server.routes().Get(c.path, [body](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) {
        // A client that stops offering gzip gets a 406, and the /answer case then fails on its
        // outcome.
        res.status = 406;
        return;
      }
      res.set_header("Content-Encoding", "gzip");
      // A type the test server would not compress again by itself.
      res.set_content(body, "application/octet-stream");
    });
  }
  server.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto call = client.Send(Get(server.Url(c.path)));
    const HttpResponse& res = Finish(client, *call);
    EXPECT_EQ(res.outcome, c.outcome) << res.error;
    if (c.outcome == HttpOutcome::Success) {
      EXPECT_EQ(res.body, c.plain);
    }
  }
}

TEST_F(CurlHttpClientTest, DroppingACallTakesItOffTheTransferSet) {
  // Shared with the handler, which may still run after the test body has returned.
  auto release = std::make_shared<std::atomic<bool>>(false);
  server.routes().Get("/hold", [release](const httplib::Request&, httplib::Response& res) {
    while (!*release)
      std::this_thread::sleep_for(5ms);
    res.set_content("x", "text/plain");
  });
  server.Start();
  auto call = client.Send(Get(server.Url("/hold")));
  // About 40 ms of polling gives the request time to reach the server. The handler holds its
  // answer while release is false, so the call has to stay in flight.
  for (int i = 0; i < 20; ++i) {
    client.Poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(client.InFlight(), 1u);
  // Destroying the call must take its transfer out at once, without a Poll in between.
  call.reset();
  EXPECT_EQ(client.InFlight(), 0u);
  *release = true;
  client.Poll();
}

// The runner waits on the network between frames: each wait must last until the transfer has
// news, not its whole allowance and not no time at all. A wait that only slept would take its
// 30 s; one that did not wait would spin through far more than a few rounds.
TEST_F(CurlHttpClientTest, WaitingForActivityEndsWhenTheTransferHasNews) {
  server.routes().Get("/soon", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(300ms);
    res.set_content("here", "text/plain");
  });
  server.Start();
  const auto start = std::chrono::steady_clock::now();
  auto call = client.Send(Get(server.Url("/soon")));
  int rounds = 0;
  while (!call->Done() && rounds < 1000) {
    // The first wait comes before the first Poll, so it too must end early: its full 30 s would
    // already break the 10 s bound below.
    client.WaitForActivity(30);
    client.Poll();
    ++rounds;
  }
  ASSERT_TRUE(call->Done());
  EXPECT_EQ(call->Response().body, "here");
  EXPECT_LT(rounds, 20);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// The client goes at the end of the inner block, with the answer still held back by the handler's
// sleep. Its destructor has to settle the open call, since no Poll can do so later, and the
// response must stay readable without the client.
TEST(CurlHttpClientLifetimeTest, ACallOutlivingItsClientIsDoneAsAFailure) {
  LoopbackServer server;
  server.routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(200ms);
    res.set_content("x", "text/plain");
  });
  server.Start();
  std::unique_ptr<HttpCall> call;
  {
    CurlHttpClient client(TestOptions());
    call = client.Send(Get(server.Url("/")));
    client.Poll();
  }
  ASSERT_TRUE(call->Done());
  EXPECT_EQ(call->Response().outcome, HttpOutcome::ConnectionError);
}

// HTTPS with a certificate no system CA signed: refused unless its CA file is configured.
class CurlTlsTest : public ::testing::Test {
 protected:
  // Makes a key and a self-signed certificate, which is its own issuer; one file therefore serves
  // as the server's certificate and as the client's CA file. A failed ASSERT in SetUp keeps gtest
  // from running the test body.
  void SetUp() override {
    cert = (dir.path() / "cert.pem").string();
    key = (dir.path() / "key.pem").string();
    // The subjectAltName lists the address as an IP, to match the host in the URL; -nodes leaves
    // the key without a passphrase, so loading it needs no input.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
  }
  testing::TempDir dir;
  std::string cert, key;
};

TEST_F(CurlTlsTest, VerifiesThePeerWithTheSystemCasPlusTheConfiguredFile) {
  LoopbackServer server(cert, key);
  server.routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/plain");
  });
  server.Start();
  const std::string url = server.Url("/", "https");

  CurlHttpClient plain(TestOptions());
  auto refused = plain.Send(Get(url));
  EXPECT_EQ(Finish(plain, *refused).outcome, HttpOutcome::ConnectionError);
  EXPECT_NE(refused->Response().error.find("certificate"), std::string::npos)
      << refused->Response().error;

  // Same server and same URL: the CA file is the one difference, so it is what makes the
  // certificate acceptable.
  CurlHttpClient trusting({"Pursuit/test", cert, kLimit});
  auto accepted = trusting.Send(Get(url));
  EXPECT_EQ(Finish(trusting, *accepted).outcome, HttpOutcome::Success);
  EXPECT_EQ(accepted->Response().body, "secure");
}

TEST_F(CurlTlsTest, NeverFollowsARedirectFromHttpsToHttp) {
  // A running server with a body of its own, so a redirect that was followed would succeed and
  // show up in the checks.
  LoopbackServer plain;
  plain.routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("in the clear", "text/plain");
  });
  plain.Start();
  LoopbackServer secure(cert, key);
  const std::string target = plain.Url("/");
  secure.routes().Get(
      "/", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target, 301); });
  secure.Start();
  CurlHttpClient trusting({"Pursuit/test", cert, kLimit});
  auto call = trusting.Send(Get(secure.Url("/", "https")));
  const HttpResponse& res = Finish(trusting, *call);
  EXPECT_EQ(res.outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(res.status, 301);
  EXPECT_NE(res.body, "in the clear");
  EXPECT_NE(res.error.find("redirect"), std::string::npos) << res.error;
}

// The constructor itself throws, so a wrong path shows up before a request is sent.
TEST_F(CurlTlsTest, AnUnreadableCaFileStopsTheClientAtCreation) {
  EXPECT_THROW(CurlHttpClient({"Pursuit/test", (dir.path() / "none.pem").string(), kLimit}),
               std::runtime_error);
}

}  // namespace
}  // namespace pursuit
