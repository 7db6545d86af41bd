// The menu scene.
#pragma once

namespace pursuit {

class Scene;

void BuildMenuScene(Scene& scene);

}  // namespace pursuit
