// The server's TLS certificate and key, loaded and checked by one piece of code: at the first
// start, on each reload, and when a start checks the pair it made itself after a power cut.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace boost::asio::ssl {
class context;
}

namespace pursuit {

// What is wrong with a certificate or key; the message names the file and the reason.
class CertificateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A TLS server context holding the chain of `certFile` and the key of `keyFile` (PEM).
// Throws CertificateError for a file that cannot be read or is empty, one with no certificate
// or key in it, a key that does not match the certificate, or a certificate that has expired
// or is not valid yet.
std::shared_ptr<boost::asio::ssl::context> LoadServerCertificate(
    const std::filesystem::path& certFile, const std::filesystem::path& keyFile);

}  // namespace pursuit
