// Latencies in microseconds, counted in buckets of about 3 % width: cheap to record a million
// times a second and to merge across threads, exact enough for p50, p99 and p99.9.
#pragma once

#include <array>
#include <cstdint>

namespace pursuit {

class LatencyHistogram {
 public:
  void Record(std::uint64_t micros);
  void Merge(const LatencyHistogram& other);

  std::uint64_t Count() const { return count_; }
  std::uint64_t Max() const { return max_; }
  // The smallest bucket bound below which at least `fraction` of the values lie (0 < f <= 1);
  // 0 when nothing was recorded.
  std::uint64_t Percentile(double fraction) const;

 private:
  // Values below 64 have a bucket each; above, every power of two has 32 buckets.
  static constexpr std::size_t kBuckets = 64 + 58 * 32;
  static std::size_t Index(std::uint64_t micros);
  static std::uint64_t UpperBound(std::size_t index);

  std::array<std::uint64_t, kBuckets> counts_{};
  std::uint64_t count_ = 0;
  std::uint64_t max_ = 0;
};

}  // namespace pursuit
