// A stand-in for the long-lived scene loader that controls of any scene can hold and call.
#pragma once

#include <string>

namespace pursuit {

class Engine;

class SceneLoaderReference {
 public:
  // Reaches the loader of `engine`, which must outlive the reference.
  explicit SceneLoaderReference(Engine& engine) : engine_(engine) {}

  // Starts the change on the loader itself, so it goes on after the caller's scene is gone.
  void LoadScene(int scene, int loadingScene) const;
  void LoadScene(std::string scene, std::string loadingScene) const;

 private:
  Engine& engine_;
};

}  // namespace pursuit
