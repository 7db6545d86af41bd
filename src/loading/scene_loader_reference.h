// A stand-in for the long-lived scene loader that controls of any scene can hold and call.
#pragma once

#include <string>

namespace pursuit {

class SceneLoaderReference {
 public:
  // Starts the change on the loader itself, so it goes on after the caller's scene is gone.
  void LoadScene(int scene, int loadingScene) const;
  void LoadScene(std::string scene, std::string loadingScene) const;
};

}  // namespace pursuit
