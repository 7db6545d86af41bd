/*
 * Performs one blocking libcurl transfer and gathers its result in a single Receiving on the
 * caller's stack. While curl_easy_perform runs, TakeHeader picks out the caching headers and
 * TakeBody appends the bytes; status, type and lifetime are worked out only after it returns. Any
 * HTTP status counts as a finished download, so the caller must check it.
 */
#include "tiles/tile_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

namespace pursuit {
namespace {

constexpr std::size_t kMaxTileBytes = 4 << 20;
constexpr long kTimeoutSeconds = 20;

// The cache headers stay apart until the transfer ends, because they may arrive in any order and
// the lifetime depends on which of them came.
struct Receiving {
  Download download;
  std::optional<std::chrono::seconds> maxAge;
  std::optional<std::time_t> expires;
  std::optional<std::time_t> date;
};

std::string Lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& r = *static_cast<Receiving*>(user);
  const std::size_t n = size * count;
  // Returning fewer bytes than were offered makes libcurl abort with a write error, so
  // DownloadTile then gives none. A body of exactly 4194304 bytes still passes.
  if (r.download.bytes.size() + n > kMaxTileBytes)
    return 0;  // far larger than any tile: given up
  r.download.bytes.append(data, n);
  return n;
}

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& r = *static_cast<Receiving*>(user);
  const std::size_t n = size * count;
  const std::string line(data, n);
  const auto colon = line.find(':');
  // The status line and the blank line that ends the headers come through here too. They must
  // still return n, or libcurl would abort the transfer.
  if (colon == std::string::npos)
    return n;
  const std::string name = Lower(line.substr(0, colon));
  std::string value = line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  // For a blank value the search gives npos, and npos + 1 wraps to 0, so the whole value is
  // erased.
  value.erase(value.find_last_not_of(" \t\r\n") + 1);
  if (name == "cache-control") {
    const std::string v = Lower(value);
    if (v.find("no-store") != std::string::npos || v.find("no-cache") != std::string::npos) {
      r.maxAge = std::chrono::seconds(0);
    } else if (const auto at = v.find("max-age="); at != std::string::npos) {
      // For "max-age=3600, public", at is 0 and the first non-digit is at 12, so 12 - 0 - 8 = 4
      // characters are taken: "3600". When the digits end the text, the length is huge and substr
      // cuts it.
      const std::string digits =
          v.substr(at + 8, v.find_first_not_of("0123456789", at + 8) - at - 8);
      if (!digits.empty() && digits.size() < 11)
        r.maxAge = std::chrono::seconds(std::stoll(digits));
    }
  } else if (name == "expires" || name == "date") {
    // curl_getdate gives -1 for a date it can't read, and the field then stays unset.
    const std::time_t t = curl_getdate(value.c_str(), nullptr);
    if (t >= 0)
      (name == "expires" ? r.expires : r.date) = t;
  }
  return n;
}

}  // namespace

std::optional<Download> DownloadTile(const std::string& url, const std::string& userAgent,
                                     std::string& error) {
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    error = "libcurl could not start a transfer";
    return std::nullopt;
  }
  Receiving r;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its time-outs, which would not suit a process with many
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
  const CURLcode done = curl_easy_perform(c);
  if (done != CURLE_OK) {
    error = curl_easy_strerror(done);  // the reason alone: the address holds the key
    return std::nullopt;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.download.status);
  // Stays null when the answer had no Content-Type. The string belongs to the curl handle, so it
  // is copied before the handle is cleaned up.
  const char* type = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  r.download.contentType = type ? Lower(type) : "";
  // max-age wins over Expires. Expires is measured from the server's own Date where given, so a
  // wrong local clock doesn't matter: 12:10:00 against 12:00:00 gives 600 seconds, and a past date
  // gives 0.
  if (r.maxAge)
    r.download.lifetime = r.maxAge;
  else if (r.expires)
    r.download.lifetime = std::chrono::seconds(
        std::max<std::time_t>(0, *r.expires - r.date.value_or(std::time(nullptr))));
  return std::move(r.download);
}

}  // namespace pursuit
