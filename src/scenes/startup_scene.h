// The start-up scene: the first scene loaded; it moves on to the menu.
#pragma once

namespace pursuit {

class Scene;

void BuildStartupScene(Scene& scene);

}  // namespace pursuit
