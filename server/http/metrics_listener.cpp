/*
 * Checks a scrape's path, then its method, and reads the gauges only once both pass; the
 * constructor ties this function to the gauges and hands it to the plain-HTTP listener.
 */
#include "http/metrics_listener.h"

namespace pursuit {

HttpAnswer MetricsAnswer(const HttpQuery& query, const std::function<MetricGauges()>& gauges) {
  // The whole target is compared, so "/metrics?x=1" gets the 404 too.
  if (query.target != "/metrics")
    return HttpAnswer::Text(404, "only /metrics here");
  if (query.method != "GET" && query.method != "HEAD")
    return HttpAnswer::Text(405, "use GET");
  return {200,
          {{"Content-Type", "text/plain; version=0.0.4; charset=utf-8"}},
          Metrics().Exposition(gauges()),
          nullptr};
}

MetricsListener::MetricsListener(const std::string& address, unsigned short port,
                                 std::function<MetricGauges()> gauges)
    : listener_(address, port, [gauges = std::move(gauges)](const HttpQuery& q) {
        return MetricsAnswer(q, gauges);
      }) {}

}  // namespace pursuit
