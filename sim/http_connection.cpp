/*
 * Sends HTTP requests over one connection that is kept open between them, plain or TLS. A request
 * opens the connection if needed, runs one exchange on whichever stream is in use, and either
 * leaves it open for the next or closes it. The stream and read buffer belong to the connection,
 * so only one request may run at a time. Two free functions prepare what many connections share:
 * the resolved endpoints and the TLS context.
 */
#include "sim/http_connection.h"

#include <openssl/ssl.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <stdexcept>

namespace pursuit {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::redirect_error;
using asio::use_awaitable;

namespace {

// A request sent on a connection the server has already closed fails in one of these ways
// before any byte of an answer arrives.
bool IsStaleConnection(const beast::error_code& ec) {
  // A timeout is not among these, so a slow server is not sent the request again. The last one is
  // TLS ending without a close alert.
  return ec == http::error::end_of_stream || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::ssl::error::stream_truncated;
}

// One exchange on either kind of stream. `stale` is set only on failure and `keepAlive` only on
// success, so the caller must start both as false.
template <class Stream>
asio::awaitable<HttpReply> Exchange(Stream& stream, beast::flat_buffer& buffer,
                                    const http::request<http::string_body>& request, bool& stale,
                                    bool& keepAlive) {
  HttpReply reply;
  beast::error_code ec;
  co_await http::async_write(stream, request, redirect_error(use_awaitable, ec));
  if (ec) {
    stale = IsStaleConnection(ec);
    reply.error = "sending: " + ec.message();
    co_return reply;
  }
  http::response_parser<http::string_body> parser;
  // A larger body makes the read fail, and it is reported like any other receiving error.
  parser.body_limit(kMaxAnswerBytes);
  // The read may take in more bytes than this answer holds; they stay in the buffer, which must
  // therefore live as long as the connection.
  co_await http::async_read(stream, buffer, parser, redirect_error(use_awaitable, ec));
  if (ec) {
    // Once part of an answer has arrived the server has handled the request, and sending it again
    // could repeat its effect.
    stale = IsStaleConnection(ec) && !parser.got_some();
    reply.error = ec == beast::error::timeout ? "timed out" : "receiving: " + ec.message();
    co_return reply;
  }
  http::response<http::string_body> response = parser.release();
  keepAlive = response.keep_alive();
  reply.status = static_cast<int>(response.result_int());
  reply.body = std::move(response.body());
  co_return reply;
}

}  // namespace

HttpConnection::HttpConnection(asio::any_io_executor executor, asio::ssl::context& tls,
                               BackendAddress address,
                               std::vector<asio::ip::tcp::endpoint> endpoints)
    : executor_(std::move(executor)),
      tls_(tls),
      address_(std::move(address)),
      endpoints_(std::move(endpoints)) {}

void HttpConnection::Close() {
  // No TLS close alert: the phone's client drops connections the same way, and the server
  // must cope with it.
  tcp_.reset();
  tlsStream_.reset();
  // Bytes left from the old connection would otherwise be read as the start of the next one's
  // answer.
  buffer_.clear();
}

// Returns an empty string on success, with exactly one of the two streams set, or the reason for
// the failure, with neither set. IsOpen relies on this.
asio::awaitable<std::string> HttpConnection::Open(std::chrono::steady_clock::time_point deadline) {
  Close();
  beast::error_code ec;
  beast::tcp_stream* lowest = nullptr;
  if (address_.tls) {
    tlsStream_.emplace(executor_, tls_);
    // The TCP layer under TLS, so the deadline, binding and connecting below are written once for
    // both kinds.
    lowest = &beast::get_lowest_layer(*tlsStream_);
  } else {
    tcp_.emplace(executor_);
    lowest = &*tcp_;
  }
  // An absolute time, so connecting and the TLS handshake share it and do not get a full timeout
  // each.
  lowest->expires_at(deadline);
  if (source_) {
    // Bound first, so the connection leaves from the chosen address; the first endpoint of
    // that family is the one tried.
    asio::ip::tcp::endpoint to = endpoints_.front();
    for (const auto& e : endpoints_) {
      if (e.address().is_v4() == source_->is_v4()) {
        to = e;
        break;
      }
    }
    // Opened by hand because a socket must be open before it can be bound. Port 0 lets the system
    // choose the port, and each step runs only if the one before it succeeded.
    lowest->socket().open(to.protocol(), ec);
    if (!ec)
      lowest->socket().bind({*source_, 0}, ec);
    if (!ec)
      co_await lowest->async_connect(to, redirect_error(use_awaitable, ec));
  } else {
    // Tries the endpoints in order until one accepts.
    co_await lowest->async_connect(endpoints_, redirect_error(use_awaitable, ec));
  }
  if (ec) {
    Close();
    co_return "connecting to " + address_.Origin() + ": " + ec.message();
  }
  // Sends small requests at once instead of holding them back to fill a packet. An error here is
  // ignored, since the connection works without the option.
  lowest->socket().set_option(asio::ip::tcp::no_delay(true), ec);
  if (!address_.tls)
    co_return std::string();

  // Used only to tell an address from a name: the TLS server name extension allows host names, not
  // literal addresses.
  asio::ip::make_address(address_.host, ec);
  const bool isAddress = !ec;
  if (!isAddress)
    // SSL_set_tlsext_host_name is a macro with a C cast; this is what it expands to.
    SSL_ctrl(tlsStream_->native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>(address_.host.c_str()));
  // Both settings must precede the handshake. The first demands a valid certificate chain, the
  // second that the certificate matches the host.
  tlsStream_->set_verify_mode(asio::ssl::verify_peer);
  tlsStream_->set_verify_callback(asio::ssl::host_name_verification(address_.host));
  ec = {};
  co_await tlsStream_->async_handshake(asio::ssl::stream_base::client,
                                       redirect_error(use_awaitable, ec));
  if (ec) {
    Close();
    co_return "TLS handshake with " + address_.Origin() + ": " + ec.message();
  }
  co_return std::string();
}

// An open connection is dropped first and replaced, since Open begins with Close.
asio::awaitable<std::string> HttpConnection::Connect(std::chrono::milliseconds timeout) {
  std::string error = co_await Open(std::chrono::steady_clock::now() + timeout);
  co_return error;
}

asio::awaitable<HttpReply> HttpConnection::Request(http::verb method, std::string target,
                                                   std::string body,
                                                   std::chrono::milliseconds timeout) {
  // Covers opening, the exchange and a possible second attempt together: with a timeout of 5 s, an
  // opening that takes 2 s leaves 3 s for the rest.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, address_.host + ":" + address_.port);
  request.set(http::field::user_agent, "pursuit-sim");
  if (method == http::verb::post)
    request.set(http::field::content_type, "application/json");
  request.keep_alive(true);
  request.body() = std::move(body);
  // Derives the Content-Length from the body, so it must come after the body is set.
  request.prepare_payload();

  for (int attempt = 0;; ++attempt) {
    // Noted before opening, because only a connection left from an earlier request can have gone
    // stale while idle.
    const bool reused = IsOpen();
    if (!reused) {
      std::string error = co_await Open(deadline);
      if (!error.empty()) {
        HttpReply failed;
        failed.error = std::move(error);
        co_return failed;
      }
    }
    bool stale = false;
    bool keepAlive = false;
    // Refers into the stream held by this object, so it is taken anew on each attempt and not used
    // after Close.
    beast::tcp_stream& lowest = address_.tls ? beast::get_lowest_layer(*tlsStream_) : *tcp_;
    lowest.expires_at(deadline);
    HttpReply reply;
    if (address_.tls)
      reply = co_await Exchange(*tlsStream_, buffer_, request, stale, keepAlive);
    else
      reply = co_await Exchange(*tcp_, buffer_, request, stale, keepAlive);
    if (reply.Answered()) {
      // This request's deadline must not carry over to the idle connection.
      if (keepAlive)
        lowest.expires_never();
      else
        Close();
      co_return reply;
    }
    Close();
    // The second attempt always runs on a fresh connection, because Close came before it, so the
    // loop ends after two at most.
    if (!(reused && stale && attempt == 0))
      co_return reply;
  }
}

// Blocks the calling thread on an io_context of its own, so it belongs in setup, before the
// coroutines run.
std::vector<asio::ip::tcp::endpoint> ResolveBackend(const BackendAddress& address) {
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  std::vector<asio::ip::tcp::endpoint> out;
  for (const auto& entry : resolver.resolve(address.host, address.port))
    out.push_back(entry.endpoint());
  if (out.empty())
    throw std::runtime_error("no address for " + address.host);
  return out;
}

asio::ssl::context MakeClientTlsContext(const std::string& caFile) {
  asio::ssl::context context(asio::ssl::context::tls_client);
  context.set_default_verify_paths();
  // Adds to the system's authorities; a file that cannot be loaded throws.
  if (!caFile.empty())
    context.load_verify_file(caFile);
  return context;
}

}  // namespace pursuit
