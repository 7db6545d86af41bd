// The HTTPS front on a real loopback socket, asked by libcurl as the client asks: the made
// certificate verifies for localhost and 127.0.0.1, connections are kept alive, bodies are
// bounded, and the front end's files come with their types, ETags and gzip twins.
#include "http/https_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "engine_harness.h"
#include "http/self_signed_certificate.h"
#include "http/static_files.h"
#include "log/server_log.h"
#include "raw_tls_client.h"

namespace pursuit {
namespace {

// Each test gets a fresh folder with a made certificate and a few small web files, and a server on
// its own thread that is asked through one libcurl handle. Requests go through Ask, which returns
// a Reply with the status, body, headers and count of new connections. The server's handler
// answers /echo with the size of the body, holds /wait until Release is called, and passes other
// targets to the static files. The mutex, condition variable and two flags link the held handler
// to the test thread.
struct Reply {
  long status = 0;
  std::string body;
  std::string headers;
  long connects = 0;
  CURLcode code = CURLE_OK;
};

class HttpsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSelfSignedCertificate(dir.path() / "cert.pem", dir.path() / "key.pem");
    const auto web = dir.path() / "web";
    std::filesystem::create_directories(web);
    std::ofstream(web / "index.html") << "<!doctype html>";
    std::ofstream(web / "pursuit.wasm") << "wasm bytes";
    std::ofstream(web / "pursuit.js") << "plain js";
    std::ofstream(web / "pursuit.js.gz") << "gzipped js";
    std::ofstream(dir.path() / "secret.txt") << "outside";
    files.emplace(web);
    server.emplace(
        "127.0.0.1", 0, dir.path() / "cert.pem", dir.path() / "key.pem",
        [this](const HttpQuery& q) {
          if (q.target == "/echo")
            return HttpAnswer::Text(200, std::to_string(q.body.size()));
          if (q.target == "/peer")
            return HttpAnswer::Text(200, q.peer);
          if (q.target == "/wait")
            return Wait();
          if (q.target.starts_with("/throw"))
            throw std::runtime_error("the disk went away");
          return files->Serve(q);
        },
        [](const HttpQuery& q) {
          return q.target == "/wait" ? HttpsServer::RunOn::writePool
                                     : HttpsServer::RunOn::networkThread;
        });
    thread = std::thread([this] { server->Run(1, 1, 1); });
    curl = curl_easy_init();
  }
  void TearDown() override {
    Release();
    curl_easy_cleanup(curl);
    server->Stop();
    if (thread.joinable())
      thread.join();
  }

  // libcurl may call this several times per reply, hence the append; returning any other count
  // would make it abort the transfer.
  static size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
  }

  // The handle is shared by all calls in a test, which lets connections be reused but also keeps
  // old options, so the ones that vary are set anew each time.
  Reply Ask(const std::string& path, const std::vector<std::string>& headers = {},
            const std::string* post = nullptr, const std::string& host = "127.0.0.1") {
    Reply r;
    const std::string url = "https://" + host + ":" + std::to_string(server->port()) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, (dir.path() / "cert.pem").c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // send "..", as an attacker would
    curl_slist* list = nullptr;
    for (const auto& h : headers)
      list = curl_slist_append(list, h.c_str());
    // A null list clears the headers left by an earlier call.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (post) {
      // libcurl keeps only the pointer, so the caller's string must live until the transfer ends.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    } else {
      // Turns the handle back to GET after an earlier POST.
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    r.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &r.connects);
    curl_slist_free_all(list);
    return r;
  }

  // A handler that holds its thread, as one waiting for a disk flush does, until released.
  HttpAnswer Wait() {
    std::unique_lock lock(waitMutex);
    waiting = true;
    waitChanged.notify_all();
    // The predicate also covers a Release that came before this wait.
    waitChanged.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
    return HttpAnswer::Text(200, "released");
  }
  bool WaitEntered() {
    std::unique_lock lock(waitMutex);
    return waitChanged.wait_for(lock, std::chrono::seconds(10), [this] { return waiting; });
  }
  // The flag is never reset, so a later /wait in the same test returns immediately, and calling
  // this again from TearDown does no harm.
  void Release() {
    std::lock_guard lock(waitMutex);
    released = true;
    waitChanged.notify_all();
  }

  testing::TempDir dir;
  std::mutex waitMutex;
  std::condition_variable waitChanged;
  bool waiting = false;
  bool released = false;
  std::optional<StaticFiles> files;
  // Declared after the files, mutex and flags its handler uses, so it is destroyed before them.
  std::optional<HttpsServer> server;
  std::thread thread;
  CURL* curl = nullptr;
};

TEST_F(HttpsServerTest, TheMadeCertificateVerifiesAndConnectionsAreKeptAlive) {
  const Reply first = Ask("/echo");
  ASSERT_EQ(first.code, CURLE_OK) << curl_easy_strerror(first.code);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.connects, 1);
  const Reply second = Ask("/echo", {}, nullptr, "localhost");
  ASSERT_EQ(second.code, CURLE_OK) << curl_easy_strerror(second.code);
  // A body within the bound arrives whole; one above it is refused.
  const std::string body(10000, 'x');
  EXPECT_EQ(Ask("/echo", {}, &body).body, "10000\n");
  const Reply reused = Ask("/echo");
  EXPECT_EQ(reused.connects, 0);  // the same connection again
  const std::string huge(64 * 1024, 'x');
  EXPECT_EQ(Ask("/echo", {}, &huge).status, 413);
  // The handler learns where the request came from: creations are limited by it.
  EXPECT_EQ(Ask("/peer").body, "127.0.0.1\n");
}

// One network thread, one read thread and one write thread here: a write that blocks, as one
// waiting for its commit does, must hold up neither the other connections nor the reads.
TEST_F(HttpsServerTest, AWriteThatBlocksHoldsUpNoOtherConnectionNorAnyRead) {
  std::string waited;
  std::thread slow([&] {
    // An easy handle must not be used by two threads at once, so this thread has its own.
    CURL* other = curl_easy_init();
    const std::string url = "https://127.0.0.1:" + std::to_string(server->port()) + "/wait";
    curl_easy_setopt(other, CURLOPT_URL, url.c_str());
    curl_easy_setopt(other, CURLOPT_CAINFO, (dir.path() / "cert.pem").c_str());
    curl_easy_setopt(other, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(other, CURLOPT_WRITEDATA, &waited);
    curl_easy_setopt(other, CURLOPT_TIMEOUT, 30L);
    curl_easy_perform(other);
    curl_easy_cleanup(other);
  });
  // Without this the next request could be answered before the write thread is blocked, and the
  // test would prove nothing.
  ASSERT_TRUE(WaitEntered());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
  const Reply meanwhile = Ask("/echo");
  EXPECT_EQ(meanwhile.code, CURLE_OK) << curl_easy_strerror(meanwhile.code);
  EXPECT_EQ(meanwhile.status, 200);
  Release();
  // Joining first makes it safe to read the string the other thread filled.
  slow.join();
  EXPECT_EQ(waited, "released\n");
}

// A stop (SIGTERM's) takes no new connection and closes the idle ones at once, but the request
// under way, a write waiting for its commit here, is answered before the server ends.
TEST_F(HttpsServerTest, AStopAnswersTheRequestUnderWayAndClosesTheIdleConnections) {
  const std::string kEcho = "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n";
  const unsigned short port = server->port();
  testing::RawTlsClient idle(port, 10);
  ASSERT_TRUE(idle.Send(kEcho));
  ASSERT_TRUE(idle.ReadAnswer().starts_with("HTTP/1.1 200 "));
  auto busy = std::make_unique<testing::RawTlsClient>(port, 10);
  ASSERT_TRUE(busy->Send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(WaitEntered());

  server->Stop();
  EXPECT_EQ(idle.ReadAnswer(), "") << "the idle connection was not closed";
  Release();
  const std::string answer = busy->ReadAnswer();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  EXPECT_NE(answer.find("released"), std::string::npos) << answer;
  busy.reset();  // as a client told to close does
  thread.join();
  EXPECT_FALSE(testing::RawTlsClient(port, 2).connected());
}

TEST_F(HttpsServerTest, StaticFilesComeWithTypesETagsAndGzip) {
  const Reply wasm = Ask("/pursuit.wasm");
  EXPECT_EQ(wasm.status, 200);
  EXPECT_EQ(wasm.body, "wasm bytes");
  EXPECT_NE(wasm.headers.find("Content-Type: application/wasm"), std::string::npos);
  EXPECT_EQ(Ask("/").body, "<!doctype html>");

  EXPECT_EQ(Ask("/pursuit.js").body, "plain js");
  // The header is set by hand, so libcurl does not decode the body and the raw bytes can be
  // compared.
  const Reply gz = Ask("/pursuit.js", {"Accept-Encoding: gzip, deflate"});
  EXPECT_EQ(gz.body, "gzipped js");
  EXPECT_NE(gz.headers.find("Content-Encoding: gzip"), std::string::npos);
  EXPECT_NE(gz.headers.find("Content-Type: text/javascript"), std::string::npos);

  const auto etagAt = wasm.headers.find("ETag: ");
  ASSERT_NE(etagAt, std::string::npos);
  // Skips the 6 characters of "ETag: " and stops before the carriage return: with the name at 40
  // and the return at 50, 50 - 40 - 6 leaves 4 characters, quotes included.
  const std::string etag =
      wasm.headers.substr(etagAt + 6, wasm.headers.find('\r', etagAt) - etagAt - 6);
  const Reply again = Ask("/pursuit.wasm", {"If-None-Match: " + etag});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");

  // secret.txt does exist above the root, so its 404 shows that the path was refused, both plain
  // and with its dots percent-encoded.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/missing.js", "/web/.."})
    EXPECT_EQ(Ask(path).status, 404) << path;
}

// Every request the server cannot take is answered with a status before the connection closes.
TEST_F(HttpsServerTest, MalformedRequestsAreAnsweredBeforeTheConnectionCloses) {
  const std::string host = "Host: x\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* statusLine;
  };
  const Case cases[] = {
      {"a malformed request line", "GARBAGE\r\n\r\n", "HTTP/1.1 400 "},
      {"a request line over the limit", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n" + host,
       "HTTP/1.1 414 "},
      {"headers over the limit",
       "GET /echo HTTP/1.1\r\n" + host + "X-Filler: " + std::string(20000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {"a length and a transfer coding",
       "POST /echo HTTP/1.1\r\n" + host +
           "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 400 "},
      {"a chunk size that is no number",
       "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n",
       "HTTP/1.1 400 "},
      {"a coding before chunked",
       "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 "},
      {"chunked in capitals",
       "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: Chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 "},
      {"chunked given twice",
       "POST /echo HTTP/1.1\r\n" + host +
           "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 400 "},
      {"exactly chunked is taken",
       "POST /echo HTTP/1.1\r\n" + host +
           "Connection: close\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
       "HTTP/1.1 200 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = testing::RawExchange(server->port(), c.bytes);
    EXPECT_TRUE(got.starts_with(c.statusLine)) << got.substr(0, 200);
    EXPECT_NE(got.find("Connection: close"), std::string::npos) << got.substr(0, 200);
  }
}

// The log line of a handler's exception names the function and the error, never the query's
// players' ids and positions, and stays one line.
TEST_F(HttpsServerTest, AHandlersExceptionIsLoggedWithoutItsQuery) {
  std::mutex linesMutex;
  std::vector<std::string> lines;
  Log().FlushRepeats(true);  // an earlier run's line of the same error would hold this one back
  Log().SetSink([&](std::string_view line) {
    std::lock_guard lock(linesMutex);
    lines.emplace_back(line);
  });
  const Reply r = Ask("/throw?id=c0000000-0000-4000-8000-000000000003&latitude=47.3769");
  Log().SetSink([](std::string_view) {});
  EXPECT_EQ(r.status, 500);
  std::lock_guard lock(linesMutex);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("GET /throw: the disk went away\n"), std::string::npos) << lines[0];
  for (const char* secret : {"c0000000", "47.3769", "?"})
    EXPECT_EQ(lines[0].find(secret), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace pursuit
