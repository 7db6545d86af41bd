// Prometheus's scrape address: GET /metrics in the text exposition format, on a plain-HTTP
// listener of its own (loopback by default), never on the public HTTPS port.
#pragma once

#include <functional>
#include <string>

#include "http/plain_http_listener.h"
#include "log/server_metrics.h"

namespace pursuit {

class MetricsListener {
 public:
  // `gauges` is read at every scrape, on the listener's thread. Throws std::runtime_error.
  MetricsListener(const std::string& address, unsigned short port,
                  std::function<MetricGauges()> gauges);
  unsigned short port() const { return listener_.port(); }

 private:
  PlainHttpListener listener_;
};

// The answer to one request of the scrape address.
HttpAnswer MetricsAnswer(const HttpQuery& query, const std::function<MetricGauges()>& gauges);

}  // namespace pursuit
