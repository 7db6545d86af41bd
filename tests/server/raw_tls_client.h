// A TLS connection to a loopback port that sends bytes exactly as given, which curl never would
// (malformed requests, thousands of idle connections held open), and reads one answer back.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace pursuit::testing {

class RawTlsClient {
 public:
  // Connects, sends `before` in the clear (a proxy's header) and shakes hands; every read and
  // write gives up after `timeoutSeconds`.
  RawTlsClient(unsigned short port, int timeoutSeconds, const std::string& before = "");
  ~RawTlsClient();
  RawTlsClient(const RawTlsClient&) = delete;
  RawTlsClient& operator=(const RawTlsClient&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& bytes);
  // One answer: its head and its Content-Length of body; what came when the connection ended or
  // timed out first.
  std::string ReadAnswer();
  // Whether bytes of an answer have come and wait to be read, without waiting for any.
  bool Readable() const;

 private:
  int fd_ = -1;
  SSL_CTX* context_ = nullptr;
  SSL* tls_ = nullptr;
  bool connected_ = false;
};

// Sends `bytes` on a new connection and reads one answer.
std::string RawExchange(unsigned short port, const std::string& bytes);

}  // namespace pursuit::testing
