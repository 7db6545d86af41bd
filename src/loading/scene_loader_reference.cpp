/*
 * Passes both forms of the call, scene numbers or scene names, to the loader looked up from the
 * stored engine each time, moving the strings along.
 */
#include "loading/scene_loader_reference.h"

#include <utility>

#include "loading/scene_loader.h"

namespace pursuit {

void SceneLoaderReference::LoadScene(int scene, int loadingScene) const {
  SceneLoader::Instance(engine_).LoadScene(scene, loadingScene);
}

void SceneLoaderReference::LoadScene(std::string scene, std::string loadingScene) const {
  SceneLoader::Instance(engine_).LoadScene(std::move(scene), std::move(loadingScene));
}

}  // namespace pursuit
