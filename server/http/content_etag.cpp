/*
 * Hashes the bytes one by one into a fixed-width quoted tag.
 */
#include "http/content_etag.h"

#include <cstdint>
#include <cstdio>

namespace pursuit {

std::string ContentETag(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const unsigned char c : bytes)
    h = (h ^ c) * 1099511628211ULL;
  // Needs 19: 16 digits, two quotes, the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace pursuit
