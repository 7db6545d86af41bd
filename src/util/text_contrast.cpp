/*
 * Turns the background's gamma-encoded channels into linear light, weights them into one
 * luminance, and chooses the text colour from it; alpha plays no part.
 */
#include "util/text_contrast.h"

#include <cmath>

namespace pursuit {
namespace {

float Linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float Luminance(Color c) {
  return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

}  // namespace

Color ReadableTextOn(Color background) {
  const float l = Luminance(background);
  // Contrast with black is (l + 0.05) / 0.05, with white 1.05 / (l + 0.05).
  const float onBlack = (l + 0.05f) / 0.05f;
  const float onWhite = 1.05f / (l + 0.05f);
  // The ratios meet near l = 0.179; a tie gives black.
  return onBlack >= onWhite ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

}  // namespace pursuit
