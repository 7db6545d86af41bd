// The game's large answers (the end of a game with every path, long lists) gzipped for
// clients that take gzip; the small answers polled every second stay as they are, where
// compressing would cost the server more than it saves on the wire.
#pragma once

#include <cstddef>
#include <string_view>

#include "http/http_exchange.h"

namespace pursuit {

// Answers from this size up are compressed.
inline constexpr std::size_t kCompressFromBytes = 1024;

// The answer as sent to a client with this Accept-Encoding: gzipped with its headers saying
// so when it is large, successful and the client takes gzip; otherwise unchanged.
HttpAnswer CompressedFor(std::string_view acceptEncoding, HttpAnswer answer);

}  // namespace pursuit
