#include "log/server_metrics.h"

#include <cmath>
#include <cstdio>

namespace pursuit {
namespace {

constexpr std::array<double, Histogram::kBuckets> kSecondsBounds = {
    0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
constexpr std::array<double, Histogram::kBuckets> kWritesBounds = {
    1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

void Header(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

void Sample(std::string& out, std::string_view name, std::string_view labels, double value) {
  out.append(name);
  if (!labels.empty())
    out.append("{").append(labels).append("}");
  out.append(" ").append(Number(value)).append("\n");
}

void Gauge(std::string& out, std::string_view name, std::string_view help, double value) {
  Header(out, name, "gauge", help);
  Sample(out, name, "", value);
}

}  // namespace

void Histogram::Observe(double value) {
  std::size_t i = 0;
  while (i < bounds_.size() && value > bounds_[i])
    ++i;
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  micros_.fetch_add(static_cast<std::uint64_t>(std::llround(std::max(0.0, value) * 1e6)),
                    std::memory_order_relaxed);
}

void Histogram::Write(std::string& out, std::string_view name, std::string_view labels) const {
  const std::string prefix = labels.empty() ? "" : std::string(labels) + ",";
  const std::string bucket = std::string(name) + "_bucket";
  std::uint64_t total = 0;
  for (std::size_t i = 0; i <= bounds_.size(); ++i) {
    total += counts_[i].load(std::memory_order_relaxed);
    const std::string le = i < bounds_.size() ? Number(bounds_[i]) : "+Inf";
    Sample(out, bucket, prefix + "le=\"" + le + "\"", static_cast<double>(total));
  }
  Sample(out, std::string(name) + "_sum", labels,
         static_cast<double>(micros_.load(std::memory_order_relaxed)) / 1e6);
  Sample(out, std::string(name) + "_count", labels, static_cast<double>(total));
}

ServerMetrics::ServerMetrics() : commitSeconds_(kSecondsBounds), groupWrites_(kWritesBounds) {}

void ServerMetrics::CountRequest(std::string_view function, int status, double seconds) {
  std::lock_guard lock(mutex_);
  ++requests_[{std::string(function), status}];
  auto it = latency_.find(function);
  if (it == latency_.end())
    it = latency_.try_emplace(std::string(function), kSecondsBounds).first;
  it->second.Observe(seconds);
}

void ServerMetrics::CountHandshake(bool completed) {
  (completed ? handshakes_ : handshakesFailed_).fetch_add(1, std::memory_order_relaxed);
}

void ServerMetrics::CountCommit(std::size_t writes, double seconds) {
  groupWrites_.Observe(static_cast<double>(writes));
  commitSeconds_.Observe(seconds);
}

std::string ServerMetrics::Exposition(const MetricGauges& g) const {
  std::string out;
  {
    std::lock_guard lock(mutex_);
    Header(out, "pursuit_requests_total", "counter", "Requests answered, by function and status.");
    for (const auto& [key, n] : requests_)
      Sample(out, "pursuit_requests_total",
             "function=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"",
             static_cast<double>(n));
    Header(out, "pursuit_request_duration_seconds", "histogram",
           "Time from a request read to its answer made, by function.");
    for (const auto& [function, h] : latency_)
      h.Write(out, "pursuit_request_duration_seconds", "function=\"" + function + "\"");
  }
  Gauge(out, "pursuit_games_open", "Games in their lobby.", static_cast<double>(g.gamesOpen));
  Gauge(out, "pursuit_games_running", "Games started and not over.",
        static_cast<double>(g.gamesRunning));
  Gauge(out, "pursuit_players_in_running_games", "Players of the running games.",
        static_cast<double>(g.playersInRunningGames));
  Header(out, "pursuit_store_commit_seconds", "histogram",
         "Time a group of writes took to run and commit, before the flush of the log.");
  commitSeconds_.Write(out, "pursuit_store_commit_seconds", "");
  Header(out, "pursuit_store_group_writes", "histogram", "Writes committed together in a group.");
  groupWrites_.Write(out, "pursuit_store_group_writes", "");
  if (g.sqliteLogBytes >= 0)
    Gauge(out, "pursuit_sqlite_log_bytes", "Size of the SQLite write-ahead log.",
          static_cast<double>(g.sqliteLogBytes));
  Header(out, "pursuit_tls_handshakes_total", "counter", "TLS handshakes, by outcome.");
  Sample(out, "pursuit_tls_handshakes_total", "outcome=\"completed\"",
         static_cast<double>(handshakes_.load(std::memory_order_relaxed)));
  Sample(out, "pursuit_tls_handshakes_total", "outcome=\"failed\"",
         static_cast<double>(handshakesFailed_.load(std::memory_order_relaxed)));
  Gauge(out, "pursuit_open_connections", "HTTPS connections open.",
        static_cast<double>(g.openConnections));
  Gauge(out, "pursuit_open_descriptors", "File descriptors the process holds.",
        static_cast<double>(g.descriptors));
  return out;
}

ServerMetrics& Metrics() {
  static ServerMetrics metrics;
  return metrics;
}

}  // namespace pursuit
