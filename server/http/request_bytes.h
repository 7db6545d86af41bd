// A whole request given as bytes, parsed as the HTTPS front parses one from a connection: the
// query to hand to the handler, or the refusal the front answers with. For the fuzz target and
// the tests of the parsing; no Beast in this header.
#pragma once

#include <string_view>
#include <variant>

#include "http/http_exchange.h"

namespace pursuit {

// A query, or the refusal; a request cut short (more bytes needed) is refused as a 400.
std::variant<HttpQuery, HttpAnswer> ParseRequestBytes(std::string_view bytes);

}  // namespace pursuit
