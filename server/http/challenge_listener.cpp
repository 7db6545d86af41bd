#include "http/challenge_listener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace pursuit {
namespace {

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

HttpAnswer Answer(const HttpQuery& req, const std::filesystem::path& webroot,
                  const std::string& httpsOrigin) {
  const std::string_view target = req.target;
  if (target.starts_with(kChallengePath)) {
    const std::string_view name = target.substr(kChallengePath.size());
    const bool read = req.method == "GET" || req.method == "HEAD";
    if (const auto text = read && IsToken(name) ? ReadChallenge(webroot, name) : std::nullopt)
      return {200, {{"Content-Type", "text/plain"}}, *text, nullptr};
    return {404, {{"Content-Type", "text/plain"}}, "no such challenge\n", nullptr};
  }
  // The address of the settings, never the Host header: the request cannot choose where it is
  // sent.
  return {301,
          {{"Content-Type", "text/plain"},
           {"Location", httpsOrigin + (target.starts_with('/') ? std::string(target) : "/")}},
          "use HTTPS\n",
          nullptr};
}

}  // namespace

ChallengeListener::ChallengeListener(const std::string& address, unsigned short port,
                                     std::filesystem::path webroot, std::string httpsOrigin)
    : listener_(address, port,
                [webroot = std::move(webroot), httpsOrigin = std::move(httpsOrigin)](
                    const HttpQuery& q) { return Answer(q, webroot, httpsOrigin); }) {}

unsigned short ChallengeListener::port() const {
  return listener_.port();
}

}  // namespace pursuit
