// Sizes the circle that shows the play area: its radius is given in the map's units (metres)
// and drawn through the map's scale.
#pragma once

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"

namespace pursuit {

class BorderScript : public Component {
 public:
  // The map's object; its horizontal scale turns map units into world units.
  Handle<GameObject> map;

  // The circle's picture is one unit across, so its scale is its diameter in world units.
  float Radius() const;
  void SetRadius(float radius);

 private:
  float MapScale() const;
};

}  // namespace pursuit
