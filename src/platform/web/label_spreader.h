// Moves name labels on the map apart where they would be drawn over each other, so that
// players standing close together keep readable names.
#pragma once

#include <vector>

#include "platform/vector_math.h"

namespace pursuit {

// Screen rectangles (origin bottom-left, y up). The top-most label keeps its place; each one
// below it that would overlap a label already placed moves down until it clears it by gap
// (which should be a pixel or more, so that rounding cannot keep two labels touching).
void SpreadLabels(std::vector<Rect>& labels, float gap);

}  // namespace pursuit
