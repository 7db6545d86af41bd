/*
 * Loads and removes scenes in two stages: a request checks its target and queues a Pending, and
 * Advance later moves each operation on by one frame's share and applies those that reach 1. A
 * load builds the scene, adds it to loaded_ and then wakes its roots; a removal destroys the roots
 * before dropping the scene. persistent_ is kept apart from loaded_, so a single-mode load leaves
 * it alone.
 */
#include "platform/scene_manager.h"

#include <algorithm>
#include <exception>

#include "platform/debug_log.h"
#include "platform/engine.h"

namespace pursuit {

SceneManager::SceneManager(Engine& engine)
    : engine_(engine), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1, engine)) {
  persistent_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

int SceneManager::Register(std::string name, Builder builder) {
  if (const int index = BuildIndexOf(name); index >= 0) {
    definitions_[static_cast<std::size_t>(index)].builder = std::move(builder);
    return index;
  }
  definitions_.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(definitions_.size()) - 1;
}

std::string SceneManager::NameOfBuildIndex(int buildIndex) const {
  // The surviving set's index of -1 ends here too and gives an empty name.
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings())
    return "";
  return definitions_[buildIndex].name;
}

int SceneManager::BuildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    if (definitions_[i].name == name)
      return static_cast<int>(i);
  }
  return -1;
}

std::string SceneManager::RegisteredList() const {
  std::string list;
  for (const auto& d : definitions_)
    list += (list.empty() ? "" : ", ") + d.name;
  return list.empty() ? "none" : list;
}

std::shared_ptr<const SceneOperation> SceneManager::LoadSceneAsync(
    std::string_view name, LoadSceneMode mode, std::function<void()> completed) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    engine_.log().Error("scene '" + std::string(name) + "' is not registered (registered: " +
                        RegisteredList() + "); add it to the scene list in src/scenes/");
    return nullptr;
  }
  return LoadSceneAsync(index, mode, std::move(completed));
}

std::shared_ptr<const SceneOperation> SceneManager::LoadSceneAsync(
    int buildIndex, LoadSceneMode mode, std::function<void()> completed) {
  // LoadNow indexes definitions_ without a check and relies on this one; it still holds frames
  // later because the list never shrinks.
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    engine_.log().Error("scene index " + std::to_string(buildIndex) +
                        " is not registered (registered: " + RegisteredList() +
                        "); add it to the scene list in src/scenes/");
    return nullptr;
  }
  return Enqueue(
      {std::make_shared<SceneOperation>(), buildIndex, true, mode, 0, std::move(completed)});
}

std::shared_ptr<const SceneOperation> SceneManager::UnloadSceneAsync(
    std::string_view name, std::function<void()> completed) {
  Scene* scene = GetSceneByName(name);
  if (!scene) {
    engine_.log().Error("cannot remove scene '" + std::string(name) + "': it is not loaded");
    return nullptr;
  }
  // The serial is taken at request time. If the scene is removed and loaded again before this
  // operation completes, the new copy has another serial and is left alone.
  return Enqueue({std::make_shared<SceneOperation>(), scene->buildIndex(), false,
                  LoadSceneMode::Additive, scene->serial_, std::move(completed)});
}

std::shared_ptr<const SceneOperation> SceneManager::UnloadSceneAsync(
    int buildIndex, std::function<void()> completed) {
  Scene* scene = GetSceneByBuildIndex(buildIndex);
  if (!scene) {
    engine_.log().Error("cannot remove scene index " + std::to_string(buildIndex) +
                        ": it is not loaded");
    return nullptr;
  }
  return Enqueue({std::make_shared<SceneOperation>(), buildIndex, false, LoadSceneMode::Additive,
                  scene->serial_, std::move(completed)});
}

std::shared_ptr<const SceneOperation> SceneManager::Enqueue(Pending pending) {
  pending_.push_back(pending);
  return pending.operation;
}

void SceneManager::SetOperationFrames(int frames) {
  // Advance divides by this count, so it must not be 0 or negative.
  operationFrames_ = std::max(1, frames);
}

void SceneManager::Advance() {
  // Operations requested while completing others (in a component's Awake, say) wait for the
  // next frame.
  auto batch = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is emptied before new requests arrive in
  // it.
  pending_.clear();
  std::vector<Pending> stillRunning;
  for (auto& p : batch) {
    SceneOperation& op = *p.operation;
    // With operationFrames_ at 4 the progress runs 0.25, 0.5, 0.75, 1. The cap stops rounding from
    // carrying it past 1. A changed frame count also affects operations already under way.
    op.progress_ = std::min(1.0f, op.progress_ + 1.0f / static_cast<float>(operationFrames_));
    if (op.progress_ < 1.0f) {
      stillRunning.push_back(p);
      continue;
    }
    Complete(p);
    // Set after the scene change and before the callback, so the callback finds the operation
    // done.
    op.done_ = true;
    RunCompleted(p);
  }
  // Older operations go ahead of those queued during this call, which keeps them in request order.
  stillRunning.insert(stillRunning.end(), pending_.begin(), pending_.end());
  pending_ = std::move(stillRunning);
}

void SceneManager::Complete(const Pending& pending) {
  if (pending.load) {
    LoadNow(pending.buildIndex, pending.mode);
    return;
  }
  // The scene may already have gone through another removal or a single-mode load.
  for (const auto& s : loaded_) {
    if (s->serial_ == pending.target) {
      // This erases from the vector being walked, so the loop must be left at once.
      RemoveNow(*s);
      return;
    }
  }
}

void SceneManager::RunCompleted(const Pending& pending) {
  if (!pending.completed)
    return;
  // An exception escaping from here would leave Advance before the operations still running are
  // put back in pending_.
  try {
    pending.completed();
  } catch (const std::exception& e) {
    engine_.log().Error("completion of the " + std::string(pending.load ? "load" : "removal") +
                        " of scene '" + NameOfBuildIndex(pending.buildIndex) +
                        "' failed: " + e.what());
  }
}

void SceneManager::LoadNow(int buildIndex, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    // Old scenes are gone before the new one is built, so their objects never meet. Each pass
    // erases one scene, which ends the loop.
    while (!loaded_.empty())
      RemoveNow(*loaded_.front());
  }
  const Definition& def = definitions_[buildIndex];
  auto scene = std::make_unique<Scene>(def.name, buildIndex, engine_);
  Scene& s = *scene;
  // Serials start at 1, so the target of 0 carried by load requests matches no loaded scene.
  s.serial_ = ++lastSerial_;
  // The scene is not yet marked loaded here, so its objects stay asleep until all of them exist.
  def.builder(s);
  loaded_.push_back(std::move(scene));
  // Chosen before anything wakes, so that an object made in an Awake has an active scene to go to.
  // A scene that is already active stays so.
  if (!active_)
    active_ = &s;
  s.loaded_ = true;
  // Waking components may move roots into the surviving set, so walk a copy of the list.
  std::vector<GameObject*> roots;
  for (const auto& r : s.roots_)
    roots.push_back(r.get());
  for (GameObject* r : roots)
    r->RefreshActiveInHierarchy();
}

void SceneManager::RemoveNow(Scene& scene) {
  // The loop ends when DestroyImmediate has taken the last root out of roots_. Until then the
  // scene stays in loaded_, so lookups made during the destruction still find it.
  while (!scene.roots_.empty())
    engine_.DestroyImmediate(*scene.roots_.back());
  auto it = std::find_if(loaded_.begin(), loaded_.end(),
                         [&](const auto& s) { return s.get() == &scene; });
  // Cleared before the scene is freed so that active_ never dangles; the longest-loaded scene left
  // then takes over. The scene reference is dead after the erase.
  if (active_ == &scene)
    active_ = nullptr;
  loaded_.erase(it);
  if (!active_ && !loaded_.empty())
    active_ = loaded_.front().get();
}

void SceneManager::DestroyEverything() {
  // Operations dropped here never become done, and their callbacks do not run.
  pending_.clear();
  // An OnDestroy may still make objects (a singleton asked for); they go the same way.
  while (!loaded_.empty() || !persistent_->roots_.empty()) {
    while (!loaded_.empty())
      RemoveNow(*loaded_.back());
    while (!persistent_->roots_.empty())
      engine_.DestroyImmediate(*persistent_->roots_.back());
  }
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
  // These pointers do not own the scenes and hold only until the scene is removed.
  std::vector<Scene*> out;
  for (const auto& s : loaded_)
    out.push_back(s.get());
  return out;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
  // When a scene is loaded more than once, the earliest load still present is returned.
  for (const auto& s : loaded_) {
    if (s->name() == name)
      return s.get();
  }
  return nullptr;
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
  for (const auto& s : loaded_) {
    if (s->buildIndex() == buildIndex)
      return s.get();
  }
  return nullptr;
}

void SceneManager::SetActiveScene(Scene& scene) {
  active_ = &scene;
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->parent())
    root = root->parent();
  Scene& from = root->scene();
  if (&from == persistent_.get())
    return;
  auto it = std::find_if(from.roots_.begin(), from.roots_.end(),
                         [&](const auto& r) { return r.get() == root; });
  if (it == from.roots_.end())
    return;
  // Ownership is taken out first, since erasing the entry while it still held the object would
  // destroy it.
  std::unique_ptr<GameObject> owned = std::move(*it);
  from.roots_.erase(it);
  owned->SetSceneRecursive(*persistent_);
  persistent_->roots_.push_back(std::move(owned));
  // Moved out of a scene still being built, it wakes now: the surviving set is always loaded.
  root->RefreshActiveInHierarchy();
}

}  // namespace pursuit
