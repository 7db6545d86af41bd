/*
 * Translates between tile paths, cache keys and degrees. ParseTilePath cuts "/tiles/3/4/2.png"
 * down to "3/4/2" and accepts it only if all three parts are valid for the level, so BoundsOf gets
 * columns and rows that exist.
 */
#include "tiles/tile_address.h"

#include <cmath>
#include <numbers>

namespace pursuit {
namespace {

constexpr std::string_view kPrefix = "/tiles/";

// A plain whole number below 2^30 (the deepest level's tiles a side), or -1.
long long Whole(std::string_view digits) {
  // Ten digits are enough for any number below 2^30 and cannot overflow n.
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == '0'))
    return -1;
  long long n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return -1;
    n = n * 10 + (c - '0');
  }
  return n < (1LL << 30) ? n : -1;
}

double LatitudeOfRow(double row, double n) {
  // The inverse Mercator projection: row 0 gives about 85.05 degrees north, row n / 2 the equator.
  return std::atan(std::sinh(std::numbers::pi * (1 - 2 * row / n))) * 180 / std::numbers::pi;
}

}  // namespace

std::string TileAddress::Key() const {
  return std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
}

bool IsTilePath(std::string_view path) {
  return path.starts_with(kPrefix);
}

std::optional<TileAddress> ParseTilePath(std::string_view path, int minZoom, int maxZoom) {
  if (!path.starts_with(kPrefix) || !path.ends_with(".png"))
    return std::nullopt;
  std::string_view rest = path.substr(kPrefix.size(), path.size() - kPrefix.size() - 4);
  long long parts[3];
  for (int i = 0; i < 3; ++i) {
    const auto slash = rest.find('/');
    // The first two parts need a slash after them and the last must have none, so "3/4" and
    // "3/4/2/1" both fail.
    if ((i < 2) == (slash == std::string_view::npos))
      return std::nullopt;
    parts[i] = Whole(rest.substr(0, slash));
    if (parts[i] < 0)
      return std::nullopt;
    rest = i < 2 ? rest.substr(slash + 1) : std::string_view();
  }
  const long long z = parts[0];
  if (z < minZoom || z > maxZoom || z > 29)
    return std::nullopt;
  const long long n = 1LL << z;
  if (parts[1] >= n || parts[2] >= n)
    return std::nullopt;
  return TileAddress{static_cast<int>(z), static_cast<int>(parts[1]), static_cast<int>(parts[2])};
}

TileBounds BoundsOf(const TileAddress& tile) {
  const double n = std::ldexp(1.0, tile.z);
  // Rows grow southwards, so the south edge is the top of row y + 1.
  return {tile.x / n * 360 - 180, (tile.x + 1) / n * 360 - 180, LatitudeOfRow(tile.y + 1, n),
          LatitudeOfRow(tile.y, n)};
}

}  // namespace pursuit
