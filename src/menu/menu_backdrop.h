// The menu's background map: centred on the player (or a fixed place until a fix comes) at the
// menu's zoom and scale, and breathing slowly, a little each frame.
#pragma once

#include "platform/map_view.h"

namespace pursuit {

// The menu's centre until a position fix is known.
inline constexpr GeoPoint kBackdropFallbackCentre{55.00570499805307, 11.963431427078389};
inline constexpr float kBackdropZoom = 15;
inline constexpr float kBackdropScale = 0.01f;

// Centres the map on `centre` and sets the scale the breathing starts from.
void CentreBackdrop(MapView& view, GeoPoint centre);

// The factor of one frame's breathing at scale `scale`: shrinking down to 0.003, then growing up
// to 0.01, `zoomout` turning on the frame either end is reached.
float BreathingFactor(float scale, bool& zoomout);

}  // namespace pursuit
