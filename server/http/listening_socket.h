// Opens, binds and listens an acceptor on ADDRESS:PORT, for the HTTPS and the plain-HTTP
// listeners. Internal to the http library: it includes Asio.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace pursuit {

// Throws std::runtime_error naming the address and the reason.
void ListenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& address,
              unsigned short port);

}  // namespace pursuit
