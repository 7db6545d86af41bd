// Scenes registered by name and build index, loaded additively and removed asynchronously, and
// the set of objects that survive scene changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace pursuit {

class Engine;

// Progress of one load or removal. Done once the scene is in (or gone); the scene change is
// applied at the frame's scene-change point, never in the middle of a step.
class SceneOperation {
 public:
  bool done() const { return done_; }
  float progress() const { return progress_; }

 private:
  friend class SceneManager;
  bool done_ = false;
  float progress_ = 0;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  explicit SceneManager(Engine& engine);
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;
  ~SceneManager();

  // Adds a scene to the list; its build index is its position in the list. A name registered
  // again keeps its index and takes the new builder (the old one may hold what is gone).
  int Register(std::string name, Builder builder);
  int sceneCountInBuildSettings() const { return static_cast<int>(definitions_.size()); }
  // The registered name of a build index, or "" when there is none.
  std::string NameOfBuildIndex(int buildIndex) const;
  int BuildIndexOf(std::string_view name) const;

  // Both return nullptr, with an error in the log, for a scene that is not registered (load) or
  // not loaded (removal). `completed`, if given, runs once right after the operation is done;
  // an exception from it is logged.
  std::shared_ptr<const SceneOperation> LoadSceneAsync(std::string_view name,
                                                       LoadSceneMode mode = LoadSceneMode::Additive,
                                                       std::function<void()> completed = {});
  std::shared_ptr<const SceneOperation> LoadSceneAsync(int buildIndex,
                                                       LoadSceneMode mode = LoadSceneMode::Additive,
                                                       std::function<void()> completed = {});
  std::shared_ptr<const SceneOperation> UnloadSceneAsync(std::string_view name,
                                                         std::function<void()> completed = {});
  std::shared_ptr<const SceneOperation> UnloadSceneAsync(int buildIndex,
                                                         std::function<void()> completed = {});

  // How many frames a load or removal takes (at least 1). The headless device uses several, so
  // that whatever waits on an operation really waits.
  void SetOperationFrames(int frames);

  std::vector<Scene*> LoadedScenes() const;
  Scene* GetSceneByName(std::string_view name) const;
  Scene* GetSceneByBuildIndex(int buildIndex) const;
  // New objects without a parent go into the active scene.
  Scene* GetActiveScene() const { return active_; }
  void SetActiveScene(Scene& scene);

  // The objects that survive scene changes.
  Scene& persistent() { return *persistent_; }
  const Scene& persistent() const { return *persistent_; }
  // Moves the root of the object into the surviving set.
  void DontDestroyOnLoad(GameObject& object);

  // Advances the operations under way; the engine calls it once per frame at its scene-change
  // point.
  void Advance();
  // Removes every scene and the surviving set through the destroy path; for the engine's end.
  void DestroyEverything();

 private:
  struct Definition {
    std::string name;
    Builder builder;
  };
  struct Pending {
    std::shared_ptr<SceneOperation> operation;
    int buildIndex;
    bool load;
    LoadSceneMode mode;
    std::uint64_t target;  // the serial of the scene to remove
    std::function<void()> completed;
  };

  std::shared_ptr<const SceneOperation> Enqueue(Pending pending);
  void Complete(const Pending& pending);
  void RunCompleted(const Pending& pending);
  void LoadNow(int buildIndex, LoadSceneMode mode);
  void RemoveNow(Scene& scene);
  std::string RegisteredList() const;

  Engine& engine_;
  std::vector<Definition> definitions_;
  std::vector<std::unique_ptr<Scene>> loaded_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::vector<Pending> pending_;
  int operationFrames_ = 1;
  std::uint64_t lastSerial_ = 0;
};

}  // namespace pursuit
