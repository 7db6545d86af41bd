/*
 * Places the menu's map and supplies the per-frame factor that makes its scale swing between two
 * limits.
 */
#include "menu/menu_backdrop.h"

namespace pursuit {

void CentreBackdrop(MapView& view, GeoPoint centre) {
  view.SetCenterLatitudeLongitude(centre.latitude, centre.longitude);
  view.UpdateMap(centre.latitude, centre.longitude, kBackdropZoom);
  view.transform().localScale = {kBackdropScale, kBackdropScale, kBackdropScale};
}

float BreathingFactor(float scale, bool& zoomout) {
  if (zoomout && scale <= 0.003f)
    zoomout = false;
  else if (!zoomout && scale >= 0.01f)
    zoomout = true;
  // Shrinking from 0.01 to 0.003 takes about 1500 frames, growing back about 6000.
  return zoomout ? 0.9992f : 1.0002f;
}

}  // namespace pursuit
