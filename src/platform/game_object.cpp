/*
 * Keeps a tree of objects and the activity state derived from it. Effective activity is cached: an
 * object's own flag combined with its parent's cached state or, at a root, with whether the scene
 * is loaded. A change is therefore pushed downwards, each parent settled before its children, and
 * components hear of it through the engine.
 */
#include "platform/game_object.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/scene.h"

namespace pursuit {

GameObject::GameObject(std::string objectName, Scene& scene, GameObject* parent)
    : name(std::move(objectName)),
      scene_(&scene),
      registry_(&scene.engine().registry_),
      id_(registry_->Issue()),
      parent_(parent),
      transform_(*this) {
  activeInHierarchy_ = ParentChainActive();
}

GameObject::~GameObject() {
  // Children go first, while this object's components still exist; the id is retired only after
  // both are gone.
  children_.clear();
  components_.clear();
  registry_->Retire(id_);
}

Engine& GameObject::engine() const {
  return scene_->engine();
}

bool GameObject::ParentChainActive() const {
  if (!activeSelf_)
    return false;
  return parent_ ? parent_->activeInHierarchy_ : scene_->isLoaded();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active)
    return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
  const bool now = ParentChainActive();
  if (now == activeInHierarchy_)
    return;
  // Stored before any component is called, so a nested SetActive compares against the new state
  // and the check in the loop can notice its change.
  activeInHierarchy_ = now;
  Engine& e = engine();
  // Parents wake before their children and go to sleep before them.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // Indexing survives a component being attached during the call, which may reallocate the
    // vector; the reference points at the component itself, which does not move.
    Component& c = *components_[i];
    if (now) {
      e.Activate(c);
    } else {
      e.Deactivate(c);
    }
    // A component may have switched its own object off again (or on) while waking.
    if (activeInHierarchy_ != now)
      return;
  }
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->RefreshActiveInHierarchy();
}

GameObject& GameObject::AddChild(std::string childName) {
  children_.push_back(std::make_unique<GameObject>(std::move(childName), *scene_, this));
  return *children_.back();
}

GameObject* GameObject::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const auto& child : children_) {
    if (child->name != head)
      continue;
    if (slash == std::string_view::npos)
      return child.get();
    // Siblings may share a name: for "A/B", a first "A" without a "B" does not end the search, and
    // the next "A" is tried.
    if (GameObject* found = child->Find(path.substr(slash + 1)))
      return found;
  }
  return nullptr;
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  // Owner and identity are set before Activate, so the component has them when it wakes.
  component->owner_ = this;
  component->registry_ = registry_;
  component->id_ = registry_->Issue();
  components_.push_back(std::move(component));
  Component& c = *components_.back();
  if (activeInHierarchy_)
    engine().Activate(c);
  return c;
}

void GameObject::Destroy() {
  engine().Destroy(*this);
}

void GameObject::SetSceneRecursive(Scene& scene) {
  scene_ = &scene;
  for (auto& child : children_)
    child->SetSceneRecursive(scene);
}

std::string GameObject::Path() const {
  std::vector<const GameObject*> chain;
  for (const GameObject* o = this; o; o = o->parent_)
    chain.push_back(o);
  std::string path = scene_->name();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    path += "/" + (*it)->name;
  return path;
}

}  // namespace pursuit
