#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange

#include "http/challenge_listener.h"
#include "http/listening_socket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pursuit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view kChallengePath = "/.well-known/acme-challenge/";
constexpr std::size_t kMaxChallengeBytes = 4096;  // a token and a key thumbprint: about 90

bool IsToken(std::string_view name) {
  return !name.empty() && name.find_first_not_of(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu"
                              "vwxyz0123456789_-") == std::string_view::npos;
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0)
      ::close(fd);
  }
};

// webroot/.well-known/acme-challenge/NAME, every step opened without following a symlink, so
// that no link put there can show a file from elsewhere; none when it is not a regular file.
std::optional<std::string> ReadChallenge(const std::filesystem::path& webroot,
                                         std::string_view name) {
  Descriptor root{::open(webroot.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (root.fd < 0)
    return std::nullopt;
  Descriptor wellKnown{
      ::openat(root.fd, ".well-known", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (wellKnown.fd < 0)
    return std::nullopt;
  Descriptor folder{
      ::openat(wellKnown.fd, "acme-challenge", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (folder.fd < 0)
    return std::nullopt;
  Descriptor file{::openat(folder.fd, std::string(name).c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  struct stat about {};
  if (file.fd < 0 || ::fstat(file.fd, &about) != 0 || !S_ISREG(about.st_mode) ||
      static_cast<std::size_t>(about.st_size) > kMaxChallengeBytes)
    return std::nullopt;
  std::string text(kMaxChallengeBytes, '\0');
  const ssize_t n = ::read(file.fd, text.data(), text.size());
  if (n < 0)
    return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  return text;
}

http::response<http::string_body> Answer(const http::request<http::empty_body>& req,
                                         const std::filesystem::path& webroot,
                                         const std::string& httpsOrigin) {
  http::response<http::string_body> res{http::status::not_found, req.version()};
  res.set(http::field::server, "pursuit-server");
  res.set(http::field::content_type, "text/plain");
  res.keep_alive(false);
  const std::string_view target(req.target().data(), req.target().size());
  if (target.starts_with(kChallengePath)) {
    const std::string_view name = target.substr(kChallengePath.size());
    const bool read = req.method() == http::verb::get || req.method() == http::verb::head;
    if (const auto text = read && IsToken(name) ? ReadChallenge(webroot, name) : std::nullopt) {
      res.result(http::status::ok);
      res.body() = *text;
    } else {
      res.body() = "no such challenge\n";
    }
  } else {
    // The address of the settings, never the Host header: the request cannot choose where
    // it is sent.
    res.result(http::status::moved_permanently);
    res.set(http::field::location,
            httpsOrigin + (target.starts_with('/') ? std::string(target) : std::string("/")));
    res.body() = "use HTTPS\n";
  }
  res.prepare_payload();
  if (req.method() == http::verb::head)
    res.body().clear();
  return res;
}

// One request a connection: certbot's authority asks once, a browser follows the redirect.
asio::awaitable<void> Session(tcp::socket socket, const std::filesystem::path& webroot,
                              const std::string& httpsOrigin) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer(8 * 1024);
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8 * 1024);
  beast::error_code ec;
  stream.expires_after(10s);
  co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (ec)
    co_return;
  auto res = Answer(parser.get(), webroot, httpsOrigin);
  stream.expires_after(10s);
  co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace

struct ChallengeListener::Impl {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::filesystem::path webroot;
  std::string httpsOrigin;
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
      asio::co_spawn(io, Session(std::move(socket), webroot, httpsOrigin), asio::detached);
    }
  }
};

ChallengeListener::ChallengeListener(const std::string& address, unsigned short port,
                                     std::filesystem::path webroot, std::string httpsOrigin)
    : impl_(std::make_unique<Impl>()) {
  impl_->webroot = std::move(webroot);
  impl_->httpsOrigin = std::move(httpsOrigin);
  ListenOn(impl_->acceptor, address, port);
  asio::co_spawn(impl_->io, impl_->Listen(), asio::detached);
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

ChallengeListener::~ChallengeListener() {
  impl_->io.stop();
  impl_->thread.join();
}

unsigned short ChallengeListener::port() const {
  return impl_->acceptor.local_endpoint().port();
}

}  // namespace pursuit
