// One keep-alive HTTP/1.1 connection to a backend, over TLS or plain TCP, as a phone's HTTP
// client holds it between polls: opened on first use, reused while the server keeps it, opened
// again after a failure.
#pragma once

// Asio's awaitable.hpp uses std::exchange without including <utility> (Boost 1.74).
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/backend_address.h"

namespace pursuit {

struct HttpReply {
  int status = 0;  // 0: no answer arrived
  std::string body;
  std::string error;  // why no answer arrived; empty when one did

  bool Answered() const { return status != 0; }
};

class HttpConnection {
 public:
  // `endpoints` are the resolved addresses of `address.host` (resolved once for many
  // connections); `tls` must outlive the connection.
  HttpConnection(boost::asio::any_io_executor executor, boost::asio::ssl::context& tls,
                 BackendAddress address, std::vector<boost::asio::ip::tcp::endpoint> endpoints);

  // Opens the connection now (TCP and the TLS handshake) instead of at the first request.
  // Empty on success, else why it failed.
  boost::asio::awaitable<std::string> Connect(std::chrono::milliseconds timeout);

  // One request and its answer within `timeout`. A reused connection that the server has
  // closed in the meantime is opened again and the request sent once more, as browsers and
  // libcurl do; any other failure closes the connection and is reported.
  boost::asio::awaitable<HttpReply> Request(boost::beast::http::verb method, std::string target,
                                            std::string body, std::chrono::milliseconds timeout);

  // Connections from this local address. Loopback has one range of ephemeral ports per source
  // address, too few for tens of thousands of connections from one; 127.0.0.0/8 has many.
  void BindTo(boost::asio::ip::address source) { source_ = source; }

  bool IsOpen() const { return tcp_.has_value() || tlsStream_.has_value(); }
  const BackendAddress& Address() const { return address_; }

 private:
  boost::asio::awaitable<std::string> Open(std::chrono::steady_clock::time_point deadline);
  void Close();

  boost::asio::any_io_executor executor_;
  boost::asio::ssl::context& tls_;
  BackendAddress address_;
  std::vector<boost::asio::ip::tcp::endpoint> endpoints_;
  std::optional<boost::asio::ip::address> source_;
  std::optional<boost::beast::tcp_stream> tcp_;
  std::optional<boost::beast::ssl_stream<boost::beast::tcp_stream>> tlsStream_;
  boost::beast::flat_buffer buffer_;
};

// The largest answer body accepted: an end-of-game answer with every path is well below it.
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

// Addresses of `host`:`port`, resolved once; throws on failure.
std::vector<boost::asio::ip::tcp::endpoint> ResolveBackend(const BackendAddress& address);

// A client TLS context that verifies the server: the system's authorities plus `caFile` when
// one is given (the certificate a local server made for itself).
boost::asio::ssl::context MakeClientTlsContext(const std::string& caFile);

}  // namespace pursuit
