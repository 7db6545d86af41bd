/*
 * The texts are static members of SceneLoader, so Awake fills both labels without a loader
 * instance; a missing object or label is skipped.
 */
#include "loading/loading_screen_script.h"

#include <string>

#include "loading/scene_loader.h"
#include "platform/text.h"

namespace pursuit {
namespace {

void Show(GameObject* object, const std::string& text) {
  if (!object)
    return;
  if (auto* label = object->GetComponentInChildren<Text>(true))
    label->text = text;
}

}  // namespace

void LoadingScreenScript::Awake() {
  Show(Version, SceneLoader::Version);
  Show(Build, SceneLoader::Build);
}

}  // namespace pursuit
