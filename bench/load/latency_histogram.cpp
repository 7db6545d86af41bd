/*
 * Sorts latencies into a fixed array of buckets that widen with the value, and reads percentiles
 * back as bucket bounds. Record uses Index and Percentile uses UpperBound; the two mirror each
 * other and must change together. Merging adds bucket by bucket.
 */
#include "bench/load/latency_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pursuit {

std::size_t LatencyHistogram::Index(std::uint64_t micros) {
  if (micros < 64)
    return static_cast<std::size_t>(micros);
  // For 1000, msb is 9, shift 4 and the top bits 62, so the index is 64 + 3 * 32 + 30 = 190;
  // UpperBound(190) gives 1007.
  const int msb = 63 - std::countl_zero(micros);  // 6 or more
  const int shift = msb - 5;                      // keeps six significant bits, 32 to 63
  return 64 + static_cast<std::size_t>(msb - 6) * 32 +
         static_cast<std::size_t>((micros >> shift) - 32);
}

std::uint64_t LatencyHistogram::UpperBound(std::size_t index) {
  if (index < 64)
    return index;
  const std::size_t group = (index - 64) / 32;
  const std::uint64_t top = 32 + (index - 64) % 32;
  const int shift = static_cast<int>(group) + 1;
  return ((top + 1) << shift) - 1;
}

void LatencyHistogram::Record(std::uint64_t micros) {
  ++counts_[std::min(Index(micros), kBuckets - 1)];
  ++count_;
  max_ = std::max(max_, micros);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
  for (std::size_t i = 0; i < kBuckets; ++i)
    counts_[i] += other.counts_[i];
  count_ += other.count_;
  max_ = std::max(max_, other.max_);
}

std::uint64_t LatencyHistogram::Percentile(double fraction) const {
  if (count_ == 0)
    return 0;
  const auto rank = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_)));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kBuckets; ++i) {
    seen += counts_[i];
    // A rank of at least 1 skips empty leading buckets.
    if (seen >= std::max<std::uint64_t>(rank, 1))
      return std::min(UpperBound(i), max_);
  }
  return max_;
}

}  // namespace pursuit
