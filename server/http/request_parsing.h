// How the bytes of one request become an HttpQuery, with Beast's parser and our limits, and which
// refusal a request gets that cannot be taken: every malformed request is answered with a status
// before its connection closes. Only the .cpp files of server/http include this (it holds Beast).
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "http/http_exchange.h"

namespace pursuit {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A request line longer than this is answered 414; headers past the header limit, 431.
inline constexpr std::size_t kMaxTargetBytes = 8 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

// Sets the body and header limits on a fresh parser.
void LimitRequest(RequestParser& parser);

// The refusal for a request whose head or body `parser` failed to parse with `ec`; none when the
// peer went away and no one is left to answer.
std::optional<HttpAnswer> RefusalOfReadError(const boost::beast::error_code& ec,
                                             const RequestParser& parser);

// The refusal for a head that parsed but that the server does not take: a transfer coding other
// than exactly "chunked" (501), a target over kMaxTargetBytes (414).
std::optional<HttpAnswer> RefusalOfHead(const RequestParser& parser);

HttpQuery QueryOf(boost::beast::http::request<boost::beast::http::string_body>& req);

}  // namespace pursuit
