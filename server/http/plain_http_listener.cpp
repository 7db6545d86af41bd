/*
 * Runs an io_context on one thread, where an accept loop starts a coroutine for each connection. A
 * session reads one request, calls the answerer, writes the response and ends. As they all share
 * that thread, a slow answerer holds up the accepts and the other sessions. The destructor stops
 * the context before it joins the thread.
 */
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange

#include "http/plain_http_listener.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <thread>

#include "http/listening_socket.h"

namespace pursuit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

asio::awaitable<void> Session(tcp::socket socket, const PlainHttpListener::Answerer& answer) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer(8 * 1024);
  // With empty_body a request that carries a body fails the read, and the connection closes
  // without an answer.
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8 * 1024);
  beast::error_code ec;
  // One deadline for the whole read, so a client that trickles bytes is still cut off after 10
  // seconds.
  stream.expires_after(10s);
  co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (ec)
    co_return;
  const auto& req = parser.get();
  HttpQuery query;
  query.method = std::string(req.method_string());
  query.target = std::string(req.target());
  HttpAnswer a = answer(query);
  http::response<http::string_body> res{static_cast<http::status>(a.status), req.version()};
  res.set(http::field::server, "pursuit-server");
  for (const auto& [name, value] : a.headers)
    res.set(name, value);
  res.keep_alive(false);
  res.body() = a.sharedBody ? std::string(*a.sharedBody) : std::move(a.body);
  // Sets Content-Length before a HEAD's body is cleared: for a 500-byte answer HEAD reports 500
  // and sends no body.
  res.prepare_payload();
  if (req.method() == http::verb::head)
    res.body().clear();
  stream.expires_after(10s);
  co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace

struct PlainHttpListener::Impl {
  // Declared first and so destroyed last: the acceptor refers to it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  Answerer answer;
  std::thread thread;

  asio::awaitable<void> Listen() {
    for (;;) {
      beast::error_code ec;
      tcp::socket socket =
          co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::operation_aborted)
        co_return;
      if (ec) {
        // Out of descriptors, for instance: wait a moment rather than spin on the error.
        asio::steady_timer pause(io, 100ms);
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      asio::co_spawn(io, Session(std::move(socket), answer), asio::detached);
    }
  }
};

PlainHttpListener::PlainHttpListener(const std::string& address, unsigned short port,
                                     Answerer answer)
    : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  // Binds before the thread starts, so a failure leaves the constructor with no thread to join.
  ListenOn(impl_->acceptor, address, port);
  asio::co_spawn(impl_->io, impl_->Listen(), asio::detached);
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

PlainHttpListener::~PlainHttpListener() {
  impl_->io.stop();
  impl_->thread.join();
}

unsigned short PlainHttpListener::port() const {
  // Asks the socket, so a port given as 0 is reported as the one the system picked.
  return impl_->acceptor.local_endpoint().port();
}

}  // namespace pursuit
