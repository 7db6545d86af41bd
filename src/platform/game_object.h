// A display object: name, tag, active flag, transform, child objects and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/object_registry.h"
#include "platform/transform.h"

namespace pursuit {

class Component;
class Engine;
class Scene;

// Owned by its parent or, for a root object, by its scene. Destroy() is deferred to the end of
// the frame, so pointers held during a frame stay valid until then; across frames, hold a
// Handle<GameObject>.
class GameObject {
 public:
  GameObject(std::string objectName, Scene& scene, GameObject* parent);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  std::string tag = "Untagged";

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return parent_; }
  Scene& scene() const { return *scene_; }
  Engine& engine() const;
  // The engine-issued identity, for handles.
  ObjectId objectId() const { return id_; }
  const ObjectRegistry& registry() const { return *registry_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself, all its parents active, and its scene loaded.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  GameObject& AddChild(std::string childName);
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // A descendant by a path of names joined by "/", such as "Panel/StartButton".
  GameObject* Find(std::string_view path) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This object's or a descendant's, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Requests destruction at the end of the frame.
  void Destroy();
  bool destroyRequested() const { return destroyRequested_; }

  // Scene name, then object names, joined by "/".
  std::string Path() const;

 private:
  friend class Engine;
  friend class Scene;
  friend class SceneManager;

  Component& Attach(std::unique_ptr<Component> component);
  void RefreshActiveInHierarchy();
  bool ParentChainActive() const;
  void SetSceneRecursive(Scene& scene);
  template <class T, class Out>
  void CollectInChildren(bool includeInactive, Out& out, bool firstOnly) const;

  Scene* scene_;
  ObjectRegistry* registry_;
  ObjectId id_;
  GameObject* parent_;
  Transform transform_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyRequested_ = false;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component type");
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *component;
  Attach(std::move(component));
  return ref;
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()))
      return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()))
      out.push_back(t);
  }
  return out;
}

template <class T, class Out>
void GameObject::CollectInChildren(bool includeInactive, Out& out, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_)
    return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly)
        return;
    }
  }
  for (const auto& child : children_) {
    child->CollectInChildren<T>(includeInactive, out, firstOnly);
    if (firstOnly && !out.empty())
      return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren<T>(includeInactive, out, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren<T>(includeInactive, out, false);
  return out;
}

}  // namespace pursuit

// Component's templates need GameObject, and GameObject's need Component.
#include "platform/component.h"
