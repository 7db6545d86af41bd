// The loading scene shown in front of every scene change: the progress bar and the version.
#pragma once

namespace pursuit {

class Scene;

void BuildLoadingScreen(Scene& scene);

}  // namespace pursuit
