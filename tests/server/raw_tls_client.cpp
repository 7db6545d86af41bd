/*
 * Opens a TLS connection to a loopback port, optionally sending plain bytes ahead of the
 * handshake, and exchanges raw HTTP text over it. Failure to connect is not thrown but kept in a
 * flag, after which sends return false and reads return an empty string. RawExchange does one
 * request and answer on a connection of its own.
 */
#include "raw_tls_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace pursuit::testing {
namespace {

// The length is parsed only once the blank line is in, so its digits cannot be cut short. With the
// head ending at 60 and a length of 11, 75 bytes are needed.
bool WholeAnswer(const std::string& got) {
  const auto headEnd = got.find("\r\n\r\n");
  const auto length = got.find("Content-Length: ");
  return headEnd != std::string::npos && length != std::string::npos &&
         got.size() >= headEnd + 4 + std::stoul(got.substr(length + 16));
}

}  // namespace

RawTlsClient::RawTlsClient(unsigned short port, int timeoutSeconds, const std::string& before) {
  std::signal(SIGPIPE, SIG_IGN);  // a write to a connection the server closed fails, no more
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval timeout{timeoutSeconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  context_ = SSL_CTX_new(TLS_client_method());
  tls_ = SSL_new(context_);
  // The order matters: `before` must leave in plain text ahead of the handshake. An empty one
  // passes, as sending 0 bytes returns 0.
  connected_ =
      ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::send(fd_, before.data(), before.size(), 0) == static_cast<ssize_t>(before.size()) &&
      SSL_set_fd(tls_, fd_) == 1 && SSL_connect(tls_) == 1;
}

RawTlsClient::~RawTlsClient() {
  if (connected_)
    SSL_shutdown(tls_);  // a close the server expects, not a cut connection
  SSL_free(tls_);
  SSL_CTX_free(context_);
  ::close(fd_);
}

bool RawTlsClient::Send(const std::string& bytes) {
  return connected_ && SSL_write(tls_, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

bool RawTlsClient::Readable() const {
  // A peek rather than a look at the socket: TLS records that hold no answer (session tickets)
  // may wait there too.
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  char byte = 0;
  // Peeking leaves the byte for ReadAnswer.
  const bool readable = SSL_peek(tls_, &byte, 1) > 0;
  ::fcntl(fd_, F_SETFL, flags);
  return readable;
}

std::string RawTlsClient::ReadAnswer() {
  std::string got;
  char chunk[4096];
  // Also stops on a close, an error or the socket timeout, returning what came so far.
  for (int n; connected_ && !WholeAnswer(got) && (n = SSL_read(tls_, chunk, sizeof chunk)) > 0;)
    got.append(chunk, static_cast<std::size_t>(n));
  return got;
}

std::string RawExchange(unsigned short port, const std::string& bytes) {
  RawTlsClient client(port, 10);
  return client.Send(bytes) ? client.ReadAnswer() : "";
}

}  // namespace pursuit::testing
