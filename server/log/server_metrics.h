// The server's figures for Prometheus: counters and histograms that only grow, kept by whichever
// thread saw them, and written in the text exposition format with the gauges read at the scrape.
// Unlike the minute's totals of the log they are never reset, as Prometheus expects.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace pursuit {

// Counts of observations at or below each bound, their sum and count; lock-free.
class Histogram {
 public:
  static constexpr std::size_t kBuckets = 14;
  explicit Histogram(const std::array<double, kBuckets>& bounds) : bounds_(bounds) {}
  void Observe(double value);
  // Lines NAME_bucket{LABELS,le="..."} (cumulative), NAME_sum and NAME_count; `labels` is
  // empty or `key="value"` pairs without braces.
  void Write(std::string& out, std::string_view name, std::string_view labels) const;

 private:
  std::array<double, kBuckets> bounds_;
  std::array<std::atomic<std::uint64_t>, kBuckets + 1> counts_{};  // the last: above every bound
  std::atomic<std::uint64_t> micros_{0};                           // the sum, in millionths
};

// What only the scrape can say: read at that moment.
struct MetricGauges {
  std::int64_t gamesOpen = 0;     // in their lobby
  std::int64_t gamesRunning = 0;  // started, not over
  std::int64_t playersInRunningGames = 0;
  std::int64_t sqliteLogBytes = -1;  // -1: no SQLite log (PostgreSQL)
  std::int64_t openConnections = 0;
  std::int64_t descriptors = 0;
};

class ServerMetrics {
 public:
  ServerMetrics();
  // `function` is one of the backend's function names, "tiles", "static" or "none": a small set, so
  // that no request can add a series.
  void CountRequest(std::string_view function, int status, double seconds);
  void CountHandshake(bool completed);
  // A committed group of writes and how long its commit took.
  void CountCommit(std::size_t writes, double seconds);

  std::string Exposition(const MetricGauges& gauges) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t, std::less<>> requests_;
  std::map<std::string, Histogram, std::less<>> latency_;
  std::atomic<std::uint64_t> handshakes_{0};
  std::atomic<std::uint64_t> handshakesFailed_{0};
  Histogram commitSeconds_;
  Histogram groupWrites_;
};

// The process's figures.
ServerMetrics& Metrics();

}  // namespace pursuit
