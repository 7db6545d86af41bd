// The start-up scene: the first scene loaded. It holds the scene loader, which changes to the
// first content scene through the loading screen.
#pragma once

namespace pursuit {

class Scene;
struct ClientConfig;

void BuildStartupScene(Scene& scene, const ClientConfig& config);

}  // namespace pursuit
