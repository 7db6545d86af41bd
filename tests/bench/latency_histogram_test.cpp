/*
 * Fills histograms with known values and reads the percentiles back: exact for the small ones, at
 * most 3.5 % too high for the large ones, and taken over both sets after a merge.
 */
#include "bench/load/latency_histogram.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(LatencyHistogram, PercentilesWithinTheBucketWidth) {
  LatencyHistogram h;
  for (std::uint64_t v = 1; v <= 100'000; ++v)
    h.Record(v);
  EXPECT_EQ(h.Count(), 100'000u);
  EXPECT_EQ(h.Max(), 100'000u);
  struct Case {
    double fraction;
    double expected;
  };
  for (const Case& c : {Case{0.5, 50'000}, Case{0.99, 99'000}, Case{0.999, 99'900}}) {
    const double got = static_cast<double>(h.Percentile(c.fraction));
    EXPECT_GE(got, c.expected) << c.fraction;  // never reported better than it was
    EXPECT_LE(got, c.expected * 1.035) << c.fraction;
  }
}

TEST(LatencyHistogram, SmallValuesExactAndTheTailNotHidden) {
  LatencyHistogram h;
  for (int i = 0; i < 998; ++i)
    h.Record(7);
  // The 998 sevens hold ranks 1 to 998 of 1,000, so fraction 0.998 still gives 7 and 0.999 must
  // already give a late value.
  h.Record(40'000'000);  // one request 40 s late
  h.Record(41'000'000);
  EXPECT_EQ(h.Percentile(0.5), 7u);
  EXPECT_EQ(h.Percentile(0.998), 7u);
  EXPECT_GE(h.Percentile(0.999), 40'000'000u);
  EXPECT_EQ(h.Percentile(1.0), 41'000'000u);
}

TEST(LatencyHistogram, MergeAddsCounts) {
  LatencyHistogram a;
  LatencyHistogram b;
  a.Record(10);
  b.Record(20);
  b.Record(30);
  a.Merge(b);
  EXPECT_EQ(a.Count(), 3u);
  EXPECT_EQ(a.Max(), 30u);
  EXPECT_EQ(a.Percentile(0.5), 20u);
  // With nothing recorded, a percentile is 0.
  EXPECT_EQ(LatencyHistogram().Percentile(0.99), 0u);
}

}  // namespace
}  // namespace pursuit
