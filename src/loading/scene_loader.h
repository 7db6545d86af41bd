// The scene loader: every change of content scene runs through it, behind a loading scene, with
// one weighted progress value over its three phases (removing the old scene, loading the new
// one, waiting for the new one's components to get ready).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame_task.h"
#include "platform/handle.h"
#include "protocol/rest_get.h"
#include "protocol/wire_records.h"
#include "util/singleton.h"

namespace pursuit {

class GameObject;
class Scene;
class SceneManager;

class SceneLoader : public Singleton<SceneLoader> {
 public:
  SceneLoader();

  // The client's version texts, shown on the loading screen.
  static inline const std::string Version = "1.03";
  static inline const std::string Build = "90";

  // The scene the start-up changes to, and the loading scene of that change.
  std::string firstScene;
  std::string firstLoadingScreen;
  // The start-up version check (its endpoint comes with the start-up scene); its result event
  // goes to ValidResponse and its error event to VersionCheckError.
  RestGET<VersionResponse> checkValidVersion;
  // The update notice, hidden until the backend demands an update.
  Handle<GameObject> UpdateText;
  // Progress of the change under way, 0 to 1; exactly 1 only once the change is over. Written
  // only by the loader.
  float progress = 0;

  // Raw weights of the three phases; non-negative with a positive sum.
  void SetWeights(float unloadScene, float loadScene, float onLoad);
  float TotalWeight() const;
  float UnloadSceneWeight() const { return unloadSceneWeight / TotalWeight(); }
  float LoadSceneWeight() const { return loadSceneWeight / TotalWeight(); }
  float OnLoadWeight() const { return onLoadWeight / TotalWeight(); }

  // The scene change, not yet started: start it on the loader (never on the caller), which
  // keeps it running after the caller's scene is gone. A scene that is not in the scene list
  // abandons the change with an error in the log, before anything is loaded or removed.
  FrameTask LoadSceneCoroutine(int scene, int loadingScene);
  FrameTask LoadSceneCoroutine(std::string scene, std::string loadingScene);
  // Builds the change and starts it on the loader.
  void LoadScene(int scene, int loadingScene);
  void LoadScene(std::string scene, std::string loadingScene);

  // From the start of a change until its loading scene has gone; a change asked for meanwhile is
  // refused.
  bool Changing() const { return *changing; }

  // Asks the backend whether this version may be used; its answer decides the start-up.
  void CheckVersionAndLoadFirstScene();
  // An update demanded shows UpdateText and stops there; anything else goes on to the first
  // scene. An answer without a record cannot demand an update, so it goes on as well.
  void ValidResponse(const std::optional<VersionResponse>& resp);
  // A failed check never blocks the client.
  void VersionCheckError();

 protected:
  void Awake() override;

 private:
  template <class SceneKey>
  FrameTask Change(SceneKey scene, SceneKey loadingScene);
  // The old scene always goes by its index.
  FrameTask UnloadSceneAsync(int scene);
  template <class SceneKey>
  FrameTask LoadSceneAsync(SceneKey scene);
  template <class SceneKey>
  FrameTask OnLoad(SceneKey scene);
  // The after-load notice, to every component of the scene that asked for it.
  template <class SceneKey>
  static void LoadFinished(const SceneManager& scenes, const SceneKey& scene);
  // The request, then a failed check where it ended without either event.
  FrameTask CheckVersion(std::vector<RestArgument> arguments);
  // The start-up change: to firstScene through firstLoadingScreen. A loader made on demand has
  // no first scene and changes nothing.
  void LoadFirstScene();
  // For the values before the last: never exactly 1, which would end the change early.
  void SetPartialProgress(float value);

  float unloadSceneWeight = 0.2f;
  float loadSceneWeight = 0.5f;
  float onLoadWeight = 0.3f;
  // Removal and load phases under way; the get-ready phase writes its final value only once
  // they are over, so that no earlier phase writes after it.
  int earlierPhasesRunning = 0;
  // A change is under way from its start until its loading scene has gone; shared with the
  // removal's notice, which may run after the loader has gone.
  std::shared_ptr<bool> changing = std::make_shared<bool>(false);
  // Whether the version check's request fired one of its events.
  bool versionAnswered = false;
};

}  // namespace pursuit
