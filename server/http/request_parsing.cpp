#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange

#include "http/request_parsing.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <string_view>

#include "http/api_router.h"
#include "http/request_bytes.h"

namespace pursuit {

namespace beast = boost::beast;
namespace http = beast::http;

void LimitRequest(RequestParser& parser) {
  parser.body_limit(kMaxBodyBytes);
  parser.header_limit(kMaxHeaderBytes);
}

std::optional<HttpAnswer> RefusalOfReadError(const beast::error_code& ec,
                                             const RequestParser& parser) {
  if (ec.category() != http::make_error_code(http::error::end_of_stream).category() ||
      ec == http::error::end_of_stream || ec == http::error::partial_message)
    return std::nullopt;  // the socket failed, timed out or the peer left mid-request
  if (ec == http::error::body_limit)
    return HttpAnswer::Text(413, "body too large");
  if (ec == http::error::header_limit) {
    // The parser takes the request line whole before any field: no target yet, it was that line.
    if (parser.get().target().empty())
      return HttpAnswer::Text(414, "request target too long");
    return HttpAnswer::Text(431, "request headers too large");
  }
  return HttpAnswer::Text(400, "malformed request");
}

std::optional<HttpAnswer> RefusalOfHead(const RequestParser& parser) {
  const auto& req = parser.get();
  if (req.target().size() > kMaxTargetBytes)
    return HttpAnswer::Text(414, "request target too long");
  const auto codings = req.equal_range(http::field::transfer_encoding);
  if (codings.first != codings.second &&
      (std::next(codings.first) != codings.second || codings.first->value() != "chunked"))
    return HttpAnswer::Text(501, "only the transfer coding \"chunked\" is taken");
  return std::nullopt;
}

HttpQuery QueryOf(http::request<http::string_body>& req) {
  return {std::string(req.method_string()), std::string(req.target()), std::move(req.body()),
          std::string(req[http::field::accept_encoding]),
          std::string(req[http::field::if_none_match])};
}

std::variant<HttpQuery, HttpAnswer> ParseRequestBytes(std::string_view bytes) {
  RequestParser parser;
  LimitRequest(parser);
  parser.eager(false);  // the head first, checked as a connection checks it
  beast::flat_buffer buffer;
  buffer.commit(boost::asio::buffer_copy(buffer.prepare(bytes.size()),
                                         boost::asio::buffer(bytes.data(), bytes.size())));
  beast::error_code ec;
  // Puts the bytes until `done`; false when they end first, where a connection would wait.
  const auto put = [&](auto done) {
    while (!done() && buffer.size() > 0) {
      buffer.consume(parser.put(buffer.data(), ec));
      if (ec == http::error::need_more)
        return false;
      if (ec)
        return true;
    }
    return done();
  };
  const HttpAnswer cutShort = HttpAnswer::Text(400, "malformed request");
  if (!put([&] { return parser.is_header_done(); }) && !ec)
    return cutShort;
  if (ec)
    return RefusalOfReadError(ec, parser).value_or(cutShort);
  if (auto refused = RefusalOfHead(parser))
    return *refused;
  parser.eager(true);
  if (!put([&] { return parser.is_done(); })) {
    ec = {};
    parser.put_eof(ec);  // a body that runs to the end of the connection ends here
    if (ec || !parser.is_done())
      return cutShort;
  }
  if (ec)
    return RefusalOfReadError(ec, parser).value_or(cutShort);
  return QueryOf(parser.get());
}

}  // namespace pursuit
