#include "loading/warning_script.h"

#include "loading/scene_loader.h"

namespace pursuit {

void WarningScript::OnClickOK() {
  SceneLoader::Instance().LoadScene("MenuScene", "LoadingScreen");
}

}  // namespace pursuit
