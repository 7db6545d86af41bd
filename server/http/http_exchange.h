// One HTTP request and its answer as plain data, so the routing and the static files can be
// tested without a socket and without Beast.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pursuit {

struct HttpQuery {
  std::string method;
  std::string target;  // path and query, as received
  std::string body;
  std::string acceptEncoding;
  std::string ifNoneMatch;
  std::string peer = {};  // the address the connection came from, as text
};

struct HttpAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body is these bytes instead of `body`, shared with other answers (a poll's
  // answer, kept for every phone of its game).
  std::shared_ptr<const std::string> sharedBody;

  std::string_view Body() const { return sharedBody ? std::string_view(*sharedBody) : body; }

  static HttpAnswer Json(std::string body) {
    return {200, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(body), nullptr};
  }
  static HttpAnswer Json(std::shared_ptr<const std::string> body) {
    return {200, {{"Content-Type", "application/json; charset=utf-8"}}, {}, std::move(body)};
  }
  // A refusal: the status and a one-line reason.
  static HttpAnswer Text(int status, const std::string& line) {
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, line + "\n", nullptr};
  }
};

}  // namespace pursuit
