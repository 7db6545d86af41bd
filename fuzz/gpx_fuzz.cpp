// libFuzzer target: arbitrary text as a GPX file. Reading never crashes and says why it refuses;
// a track that is read has its points on the globe, and replaying it never leaves the globe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/frame_time.h"
#include "platform/track/gpx_track.h"
#include "platform/track/track_player.h"

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

bool OnTheGlobe(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
         std::fabs(longitude) <= 180;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pursuit;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const auto track = ReadGpxTrack(in, error);
  if (!track) {
    Require(!error.empty());
    return 0;
  }
  Require(!track->points.empty());
  for (const GeoPoint& p : track->points)
    Require(OnTheGlobe(p.latitude, p.longitude));

  SimulatedClock clock(UtcInstant(std::chrono::seconds(1'780'000'000)));
  TrackPlayer player(*track, 5000, clock);
  player.Start();
  for (int step = 0; step < 16; ++step) {
    const LocationFix fix = player.LastFix();
    Require(OnTheGlobe(fix.latitude, fix.longitude));
    Require(std::isfinite(player.TrueHeading()) && player.TrueHeading() >= 0 &&
            player.TrueHeading() <= 360);
    clock.Advance(0.7 + step * step);
    player.Poll();
  }
  return 0;
}
