// A small plain-HTTP listener on a thread of its own, one request a connection, for the
// listeners beside the HTTPS one: ACME challenges and redirects, the metrics scraped by
// Prometheus. Beast and Asio stay inside the .cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "http/http_exchange.h"

namespace pursuit {

class PlainHttpListener {
 public:
  using Answerer = std::function<HttpAnswer(const HttpQuery& query)>;
  // Binds ADDRESS:PORT (0: a free one); `answer` runs on the listener's thread. A HEAD request
  // gets the GET answer's headers without its body. Throws std::runtime_error.
  PlainHttpListener(const std::string& address, unsigned short port, Answerer answer);
  // Stops and joins its thread.
  ~PlainHttpListener();

  unsigned short port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pursuit
