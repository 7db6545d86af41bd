#include "platform/web/label_spreader.h"

#include <gtest/gtest.h>

#include <vector>

namespace pursuit {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(LabelSpreaderTest, LabelsEndApartAndOnlyTheCoveringOnesMove) {
  struct Case {
    const char* name;
    std::vector<Rect> labels;
    float gap;
  };
  const Case cases[] = {
      {"three on one spot", {{10, 5, 60, 48}, {0, 0, 100, 48}, {-20, -3, 80, 48}}, 2},
      // Where the label above ends at a value whose subtraction rounds: 1066.22913 - 42.0800171
      // + 42.0800171 is more than 1066.22913 in floats, so with no gap the two touch for ever.
      {"rounding at the edge",
       {{0, 1066.22913f, 100, 42.0800171f}, {0, 1050, 100, 42.0800171f}},
       0},
      {"a chain pushed down",
       {{0, 100, 50, 40}, {0, 80, 50, 40}, {0, 40, 50, 40}, {0, 0, 50, 40}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rect> spread = c.labels;
    SpreadLabels(spread, c.gap);
    for (std::size_t i = 0; i < spread.size(); ++i) {
      EXPECT_EQ(spread[i].x, c.labels[i].x) << "only moved up or down";
      EXPECT_LE(spread[i].y, c.labels[i].y) << "only moved down";
      for (std::size_t j = i + 1; j < spread.size(); ++j) {
        if (c.gap > 0) {
          EXPECT_FALSE(Overlap(spread[i], spread[j])) << i << " and " << j;
        }
      }
    }
    EXPECT_EQ(spread[0].y, c.labels[0].y) << "the top one keeps its place";
  }
  // Two far apart keep theirs.
  std::vector<Rect> apart{{0, 0, 50, 40}, {200, 0, 50, 40}};
  SpreadLabels(apart, 2);
  EXPECT_EQ(apart[1].y, 0);
}

}  // namespace
}  // namespace pursuit
