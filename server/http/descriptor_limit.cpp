/*
 * Raises the soft descriptor limit as far as the hard one allows, and counts open descriptors by
 * listing /proc/self/fd.
 */
#include "http/descriptor_limit.h"

#include <sys/resource.h>

#include <filesystem>

namespace pursuit {

DescriptorLimit RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return {};
  DescriptorLimit result{limit.rlim_cur, limit.rlim_cur};
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    // If the raise fails, `now` stays equal to `before`.
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
      result.now = limit.rlim_max;
  }
  return result;
}

std::uint64_t OpenDescriptors() {
  std::error_code ec;
  std::uint64_t n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++n;
  // When the listing cannot be opened n is 0, and subtracting would wrap.
  return n > 0 ? n - 1 : 0;  // the one the listing itself holds
}

}  // namespace pursuit
