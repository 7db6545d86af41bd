#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange

#include "http/server_certificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace pursuit {
namespace {

namespace ssl = boost::asio::ssl;

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file,
                       const std::string& why) {
  ERR_clear_error();  // the queue of this thread stays clean for its TLS connections
  throw CertificateError(what + " " + file.string() + " " + why);
}

std::string ReadWhole(const char* what, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    Fail(what, file, std::string("cannot be read: ") + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad())
    Fail(what, file, std::string("cannot be read: ") + std::strerror(errno));
  std::string s = text.str();
  if (s.find_first_not_of(" \t\r\n") == std::string::npos)
    Fail(what, file, "is empty");
  return s;
}

}  // namespace

std::shared_ptr<ssl::context> LoadServerCertificate(const std::filesystem::path& certFile,
                                                    const std::filesystem::path& keyFile) {
  const std::string chain = ReadWhole("certificate", certFile);
  const std::string key = ReadWhole("key", keyFile);
  auto tls = std::make_shared<ssl::context>(ssl::context::tls_server);
  tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                   ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  boost::system::error_code ec;
  tls->use_certificate_chain(boost::asio::buffer(chain), ec);
  if (ec)
    Fail("certificate", certFile, "holds no certificate: " + ec.message());
  // Parsed here rather than by the context, which would tell a key that does not match from
  // no key at all only by OpenSSL's error text.
  std::unique_ptr<BIO, decltype(&BIO_free)> keyText(
      BIO_new_mem_buf(key.data(), static_cast<int>(key.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> parsed(
      PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!parsed)
    Fail("key", keyFile, "holds no key");
  X509* leaf = SSL_CTX_get0_certificate(tls->native_handle());
  if (X509_check_private_key(leaf, parsed.get()) != 1)
    Fail("key", keyFile, "does not match the certificate " + certFile.string());
  if (SSL_CTX_use_PrivateKey(tls->native_handle(), parsed.get()) != 1)
    Fail("key", keyFile, "cannot be used");
  if (X509_cmp_current_time(X509_get0_notAfter(leaf)) <= 0)
    Fail("certificate", certFile, "has expired");
  if (X509_cmp_current_time(X509_get0_notBefore(leaf)) >= 0)
    Fail("certificate", certFile, "is not valid yet");
  return tls;
}

}  // namespace pursuit
