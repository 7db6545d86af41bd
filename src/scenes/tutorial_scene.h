// The tutorial scene: seven pages to leaf through by swiping, and an end button.
#pragma once

namespace pursuit {

class Scene;

void BuildTutorialScene(Scene& scene);

}  // namespace pursuit
