/*
 * Drives HttpConnection over real loopback sockets against a small blocking server on its own
 * thread. Client runs the connection's coroutine to its end on the test's thread, so a test reads
 * as plain sequential calls. The number of accepted sockets tells a reused connection from a
 * reopened one. That count and the stop flag are atomic because both threads touch them.
 */
#include "sim/http_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/http.hpp>
#include <thread>

namespace pursuit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A plain HTTP server on loopback, one connection at a time, that answers each request with
// its target as the body and then keeps the connection, drops it without a word, or never
// answers at all.
class OneByOneServer {
 public:
  enum class After { Keep, Drop, Silent };

  explicit OneByOneServer(After after) : after_(after) {
    acceptor_.open(asio::ip::tcp::v4());
    // Port 0 lets the system pick a free one; Address() reads it back from the acceptor.
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen();
    thread_ = std::thread([this] { Serve(); });
  }
  // The flag is set before the wake-up connection, so the accept it ends returns at once. With
  // Keep, the thread may instead sit in http::read until its peer closes, so the join needs the
  // client gone first: tests declare the server before the Client, which is then destroyed
  // earlier.
  ~OneByOneServer() {
    stopping_ = true;
    beast::error_code ec;
    // Wake the blocking accept with one last connection.
    asio::ip::tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }

  BackendAddress Address() const {
    return {false, "127.0.0.1", std::to_string(acceptor_.local_endpoint().port()), ""};
  }
  int Accepted() const { return accepted_; }

 private:
  void Serve() {
    while (!stopping_) {
      asio::ip::tcp::socket socket(io_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      // Checked before counting, so the destructor's wake-up connection is not taken for a client.
      if (ec || stopping_)
        return;
      ++accepted_;
      // Outlives the single request, as a read may take in bytes of the next one.
      beast::flat_buffer buffer;
      for (;;) {
        http::request<http::string_body> request;
        http::read(socket, buffer, request, ec);
        if (ec)
          break;
        // Holds the socket open while waiting, so the client sees no end of stream and has just
        // its own time-out to go by.
        if (after_ == After::Silent) {
          while (!stopping_)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return;
        }
        http::response<http::string_body> response{http::status::not_found, 11};
        response.body() = std::string(request.target());
        // Sent even with Drop, so the client gets no warning that the connection will close.
        response.keep_alive(true);
        // Sets the Content-Length, by which the client finds the end of the body on a connection
        // that stays open.
        response.prepare_payload();
        http::write(socket, response, ec);
        if (ec || after_ == After::Drop)
          break;
      }
    }
  }

  After after_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_{io_};
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The connection is built from io and tls, so it is declared after them and destroyed before them.
struct Client {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  std::unique_ptr<HttpConnection> connection;

  explicit Client(const BackendAddress& address)
      : connection(std::make_unique<HttpConnection>(io.get_executor(), tls, address,
                                                    ResolveBackend(address))) {}

  HttpReply Get(std::string target, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // The coroutine reads its captures from this closure, so the closure needs a name that lives
    // until run() returns; a temporary would be gone while the coroutine still used it.
    auto call = [this, target, timeout]() -> asio::awaitable<HttpReply> {
      std::string path = target;
      std::string body;
      HttpReply reply =
          co_await connection->Request(http::verb::get, std::move(path), std::move(body), timeout);
      co_return reply;
    };
    std::future<HttpReply> reply = asio::co_spawn(io, call(), asio::use_future);
    // A finished run() leaves the context stopped. Without the restart, the next Get would run
    // nothing and wait on its future for ever.
    io.restart();
    io.run();
    return reply.get();
  }
};

TEST(HttpConnection, KeepsOneConnectionForManyRequests) {
  OneByOneServer server(OneByOneServer::After::Keep);
  Client client(server.Address());
  for (const char* target : {"/a?x=1", "/b", "/c"}) {
    const HttpReply reply = client.Get(target);
    EXPECT_EQ(reply.status, 404);  // an error status is an answer, delivered with its body
    EXPECT_EQ(reply.body, target);
  }
  EXPECT_EQ(server.Accepted(), 1);
}

TEST(HttpConnection, OpensAgainWhenTheServerDroppedAnIdleConnection) {
  OneByOneServer server(OneByOneServer::After::Drop);
  Client client(server.Address());
  EXPECT_EQ(client.Get("/first").body, "/first");
  const HttpReply second = client.Get("/second");
  EXPECT_EQ(second.status, 404);
  EXPECT_EQ(second.body, "/second");
  EXPECT_EQ(server.Accepted(), 2);
}

TEST(HttpConnection, GivesUpAtTheTimeOut) {
  OneByOneServer server(OneByOneServer::After::Silent);
  Client client(server.Address());
  const auto before = std::chrono::steady_clock::now();
  const HttpReply reply = client.Get("/x", std::chrono::milliseconds(300));
  EXPECT_FALSE(reply.Answered());
  EXPECT_EQ(reply.error, "timed out");
  // Well under the default of 5 s, so passing shows that the 300 ms given was the limit applied.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST(HttpConnection, ReportsARefusedConnection) {
  BackendAddress nowhere;
  {
    OneByOneServer closed(OneByOneServer::After::Keep);
    // The address outlives its server: leaving the block closes the acceptor, and connecting to
    // that port is then refused.
    nowhere = closed.Address();
  }
  Client client(nowhere);
  const HttpReply reply = client.Get("/x");
  EXPECT_FALSE(reply.Answered());
  EXPECT_NE(reply.error.find("connecting to http://127.0.0.1:"), std::string::npos) << reply.error;
}

}  // namespace
}  // namespace pursuit
