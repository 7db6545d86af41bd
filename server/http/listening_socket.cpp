/*
 * Turns an address text and a port into an acceptor ready to accept; a bad address or a failed
 * bind becomes an error that names it.
 */
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange

#include "http/listening_socket.h"

#include <boost/asio.hpp>
#include <stdexcept>

namespace pursuit {

void ListenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& address,
              unsigned short port) {
  namespace asio = boost::asio;
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec)
    throw std::runtime_error("listen address " + address + ": " + ec.message());
  const asio::ip::tcp::endpoint endpoint(ip, port);
  acceptor.open(endpoint.protocol());
  // Set before the bind, since it affects that call: on Linux a restarted server can then bind
  // while old connections linger in TIME_WAIT.
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint, ec);
  if (ec)
    throw std::runtime_error("listening on " + address + ":" + std::to_string(port) + ": " +
                             ec.message());
  acceptor.listen(asio::socket_base::max_listen_connections);
}

}  // namespace pursuit
