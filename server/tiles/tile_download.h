// One GET of an upstream tile through libcurl, blocking the calling thread: no redirects, a
// bounded size and time, http and https only (https verified).
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace pursuit {

struct Download {
  long status = 0;
  std::string contentType;
  std::string bytes;
  // The lifetime the answer gave (Cache-Control max-age, else Expires); none if it gave none.
  std::optional<std::chrono::seconds> lifetime;
};

// `error` gets a reason without the address when no answer came; none then.
std::optional<Download> DownloadTile(const std::string& url, const std::string& userAgent,
                                     std::string& error);

}  // namespace pursuit
