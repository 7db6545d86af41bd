/*
 * Asks the engine's loader for MenuScene, with LoadingScreen as the loading scene.
 */
#include "loading/warning_script.h"

#include "loading/scene_loader.h"

namespace pursuit {

void WarningScript::OnClickOK() {
  SceneLoader::Instance(engine()).LoadScene("MenuScene", "LoadingScreen");
}

}  // namespace pursuit
