/*
 * The new contents go into a sibling file ending in ".new" and reach the real name by a single
 * rename. The order matters: the data is flushed before the rename, so the name cannot come to
 * point at unwritten bytes.
 */
#include "durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pursuit {
namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::system_error(error, std::generic_category(), what);
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0)
      ::close(fd);
  }
};

}  // namespace

void WriteFileDurably(const std::filesystem::path& file, std::string_view contents, mode_t mode) {
  const std::filesystem::path temporary = file.string() + ".new";
  ::unlink(temporary.c_str());  // left by a write that was cut short
  {
    // O_EXCL makes the open fail if the name still exists, so `mode` applies to a file created
    // here.
    Descriptor out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
    if (out.fd < 0)
      Fail("creating " + temporary.string(), errno);
    while (!contents.empty()) {
      // A write may take fewer bytes than asked; the loop goes on with the rest.
      const ssize_t n = ::write(out.fd, contents.data(), contents.size());
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        // errno is saved before unlink can change it; a zero return sets none, so EIO stands in.
        const int error = n < 0 ? errno : EIO;
        ::unlink(temporary.c_str());
        Fail("writing " + temporary.string(), error);
      }
      contents.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(out.fd) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail("flushing " + temporary.string(), error);
    }
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail("renaming " + temporary.string() + " to " + file.string(), error);
  }
  // A bare name such as "client.json" has no parent path.
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0 || ::fsync(dir.fd) != 0)
    Fail("flushing the folder " + folder.string(), errno);
}

}  // namespace pursuit
