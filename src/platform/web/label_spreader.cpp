#include "platform/web/label_spreader.h"

#include <algorithm>
#include <numeric>

namespace pursuit {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

void SpreadLabels(std::vector<Rect>& labels, float gap) {
  std::vector<std::size_t> order(labels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return labels[a].y + labels[a].height > labels[b].y + labels[b].height;
  });
  std::vector<std::size_t> placed;
  for (const std::size_t i : order) {
    Rect& r = labels[i];
    // Labels only move down, each time below one placed label, so one move per placed label
    // is all it can take; the bound also holds where rounding leaves a hair of overlap.
    bool moved = true;
    for (std::size_t moves = 0; moved && moves <= placed.size(); ++moves) {
      moved = false;
      for (const std::size_t j : placed) {
        if (Overlap(r, labels[j])) {
          r.y = std::min(r.y, labels[j].y - gap - r.height);
          moved = true;
        }
      }
    }
    placed.push_back(i);
  }
}

}  // namespace pursuit
