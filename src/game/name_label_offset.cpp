#include "game/name_label_offset.h"

namespace pursuit {

void NameLabelOffset::Update() {
  if (!tfc || !tfc->camera)
    return;
  const float s = tfc->camera->orthographicSize;
  // Relative to the marker: a world position would stack every label at one spot.
  transform().localPosition = {offset.x * s, offset.y * s, 0};
}

}  // namespace pursuit
