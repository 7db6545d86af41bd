/*
 * Reads the loader's progress each frame; a jump from 0 to 1 shows as 0.1, then 0.19.
 */
#include "loading/loading_bar.h"

#include "loading/scene_loader.h"

namespace pursuit {

void LoadingBar::Update() {
  if (!slider)
    return;
  const float v = slider->value();
  slider->SetValue(v + (SceneLoader::Instance(engine()).progress - v) * 0.1f);
}

}  // namespace pursuit
