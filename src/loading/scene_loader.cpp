#include "loading/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "loading/i_react_after_load.h"
#include "loading/i_require_load.h"
#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

namespace pursuit {
namespace {

Scene* Lookup(const SceneManager& scenes, int buildIndex) {
  return scenes.GetSceneByBuildIndex(buildIndex);
}

Scene* Lookup(const SceneManager& scenes, const std::string& name) {
  return scenes.GetSceneByName(name);
}

bool Registered(const SceneManager& scenes, int buildIndex) {
  return buildIndex >= 0 && buildIndex < scenes.sceneCountInBuildSettings();
}

bool Registered(const SceneManager& scenes, const std::string& name) {
  return scenes.BuildIndexOf(name) >= 0;
}

std::string SceneLabel(int buildIndex) {
  return "index " + std::to_string(buildIndex);
}

std::string SceneLabel(const std::string& name) {
  return "'" + name + "'";
}

// A load-requiring component the get-ready phase waits for, held by handle so that one
// destroyed while it is waited for is noticed instead of being read.
struct Awaited {
  Handle<Component> component;
  float estimate;
};

// Sums in 64 bits, rounded once to 32, so that S equals E exactly when every component is done.
template <class Term>
float Sum(const std::vector<Awaited>& awaited, Term term) {
  double sum = 0;
  for (const Awaited& a : awaited)
    sum += term(a);
  return static_cast<float>(sum);
}

// The clamped progress of each awaited component; one that has been destroyed counts as done,
// so that the change still ends.
std::vector<float> ProgressOf(const std::vector<Awaited>& awaited) {
  std::vector<float> progress;
  for (const Awaited& a : awaited) {
    const Component* c = a.component;
    const auto* load = c && !c->destroyed() ? dynamic_cast<const IRequireLoad*>(c) : nullptr;
    progress.push_back(load ? std::clamp(load->Progress(), 0.0f, 1.0f) : 1.0f);
  }
  return progress;
}

}  // namespace

SceneLoader::SceneLoader() {
  checkValidVersion.restEvent.Add(
      [this](const std::optional<VersionResponse>& resp) { ValidResponse(resp); });
  checkValidVersion.restEventError.Add([this] { VersionCheckError(); });
}

void SceneLoader::Awake() {
  engine().scenes().DontDestroyOnLoad(gameObject());
  log().Info("TRACK Done");
  // A loader made on demand has nothing to start up.
  if (!firstScene.empty())
    CheckVersionAndLoadFirstScene();
}

void SceneLoader::CheckVersionAndLoadFirstScene() {
  log().Info("Checking VERSION: " + Version);
  const std::string deviceId = engine().device().UniqueId();
  log().Info("Device id: " + deviceId);
  StartTask(CheckVersion({Version, deviceId}));
}

FrameTask SceneLoader::CheckVersion(std::vector<RestArgument> arguments) {
  versionAnswered = false;
  co_await checkValidVersion.Send(*this, std::move(arguments));
  // An answer that does not decode (a captive portal's page) fires neither event; unread, it
  // is a failed check, or the start-up screen would stay up for good.
  if (!versionAnswered)
    VersionCheckError();
}

void SceneLoader::ValidResponse(const std::optional<VersionResponse>& resp) {
  versionAnswered = true;
  if (resp && resp->forceUpdate) {
    if (UpdateText)
      UpdateText->SetActive(true);
    return;
  }
  LoadFirstScene();
}

void SceneLoader::VersionCheckError() {
  versionAnswered = true;
  log().Warning("ERROR: Could not check version");
  LoadFirstScene();
}

void SceneLoader::LoadFirstScene() {
  if (firstScene.empty())
    return;
  LoadScene(firstScene, firstLoadingScreen);
}

void SceneLoader::SetWeights(float unloadScene, float loadScene, float onLoad) {
  unloadSceneWeight = unloadScene;
  loadSceneWeight = loadScene;
  onLoadWeight = onLoad;
}

float SceneLoader::TotalWeight() const {
  return unloadSceneWeight + loadSceneWeight + onLoadWeight;
}

FrameTask SceneLoader::LoadSceneCoroutine(int scene, int loadingScene) {
  return Change(scene, loadingScene);
}

FrameTask SceneLoader::LoadSceneCoroutine(std::string scene, std::string loadingScene) {
  return Change(std::move(scene), std::move(loadingScene));
}

void SceneLoader::LoadScene(int scene, int loadingScene) {
  StartTask(LoadSceneCoroutine(scene, loadingScene));
}

void SceneLoader::LoadScene(std::string scene, std::string loadingScene) {
  StartTask(LoadSceneCoroutine(std::move(scene), std::move(loadingScene)));
}

void SceneLoader::SetPartialProgress(float value) {
  progress = std::min(value, std::nextafter(1.0f, 0.0f));
}

template <class SceneKey>
FrameTask SceneLoader::Change(SceneKey scene, SceneKey loadingScene) {
  SceneManager& scenes = engine().scenes();
  for (const SceneKey* key : {&scene, &loadingScene}) {
    if (!Registered(scenes, *key)) {
      log().Error("scene change abandoned: scene " + SceneLabel(*key) +
                  " is not registered; add it to the scene list in src/scenes/");
      co_return;
    }
  }
  // A second change while one runs (a double tap) would leave its loading scene over
  // everything; refused here, for every caller.
  if (*changing) {
    log().Warning("scene change to " + SceneLabel(scene) + " refused: another change is under way");
    co_return;
  }
  *changing = true;
  progress = 0;
  const Scene* current = scenes.GetActiveScene();
  const int currentIndex = current ? current->buildIndex() : -1;

  auto loading = scenes.LoadSceneAsync(loadingScene);
  auto loaded = [loading] { return loading->done(); };
  co_await WaitUntil(loaded);

  StartTask(UnloadSceneAsync(currentIndex));
  StartTask(LoadSceneAsync(scene));
  StartTask(OnLoad(scene));
  co_await WaitUntil([this] { return progress == 1.0f; });

  // The notice needs nothing of the loader: it runs from the scene system alone. The change is
  // over once the loading scene has gone.
  scenes.UnloadSceneAsync(loadingScene, [&scenes, scene, changing = changing] {
    *changing = false;
    LoadFinished(scenes, scene);
  });
}

FrameTask SceneLoader::UnloadSceneAsync(int scene) {
  ++earlierPhasesRunning;
  // Nothing to remove when no scene was shown.
  auto removal = scene >= 0 ? engine().scenes().UnloadSceneAsync(scene) : nullptr;
  while (removal && !removal->done()) {
    SetPartialProgress(removal->progress() * UnloadSceneWeight());
    co_await NextFrame();
  }
  --earlierPhasesRunning;
}

template <class SceneKey>
FrameTask SceneLoader::LoadSceneAsync(SceneKey scene) {
  ++earlierPhasesRunning;
  SceneManager& scenes = engine().scenes();
  // The new scene becomes the current one as soon as it is in, so that the next change
  // removes it and objects made from now on go into it.
  auto load = scenes.LoadSceneAsync(scene, LoadSceneMode::Additive, [&scenes, scene] {
    if (Scene* loaded = Lookup(scenes, scene))
      scenes.SetActiveScene(*loaded);
  });
  while (load && !load->done()) {
    SetPartialProgress(UnloadSceneWeight() + load->progress() * LoadSceneWeight());
    co_await NextFrame();
  }
  --earlierPhasesRunning;
}

template <class SceneKey>
FrameTask SceneLoader::OnLoad(SceneKey scene) {
  const SceneManager& scenes = engine().scenes();
  // The objects appear when the load phase's operation completes.
  Scene* loaded = Lookup(scenes, scene);
  while (!loaded || loaded->roots().empty()) {
    co_await NextFrame();
    loaded = Lookup(scenes, scene);
  }

  // Fixed from here on: components that appear later are not waited for.
  std::vector<Awaited> awaited;
  for (const auto& root : loaded->roots()) {
    for (IRequireLoad* c : root->GetComponentsInChildren<IRequireLoad>())
      awaited.push_back({dynamic_cast<Component*>(c), c->EstimatedLoadTime()});
  }

  if (!awaited.empty()) {
    const float E = Sum(awaited, [](const Awaited& a) { return a.estimate; });
    auto S = [&] {
      const std::vector<float> done = ProgressOf(awaited);
      std::size_t i = 0;
      return Sum(awaited, [&](const Awaited& a) { return done[i++] * a.estimate; });
    };
    while (S() < E) {
      SetPartialProgress(UnloadSceneWeight() + (LoadSceneWeight() + (S() / E) * OnLoadWeight()));
      co_await NextFrame();
    }
  }

  // Exactly 1, also where the weights' sum rounds one step away from it or the estimates sum
  // to 0; and only after the earlier phases, which would otherwise write over it.
  co_await WaitUntil([this] { return earlierPhasesRunning == 0; });
  progress = 1;
}

template <class SceneKey>
void SceneLoader::LoadFinished(const SceneManager& scenes, const SceneKey& scene) {
  const Scene* loaded = Lookup(scenes, scene);
  if (!loaded)
    return;
  std::vector<GameObject*> roots;
  for (const auto& root : loaded->roots())
    roots.push_back(root.get());
  for (GameObject* root : roots) {
    for (IReactAfterLoad* c : root->GetComponentsInChildren<IReactAfterLoad>(true))
      c->LoadFinished();
  }
}

}  // namespace pursuit
