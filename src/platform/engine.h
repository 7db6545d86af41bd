// The main loop: runs one frame at a time over every loaded scene, and holds the clocks, the
// scene list, the resources, the input, the device services and the identities of its objects.
#pragma once

#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/debug_log.h"
#include "platform/device.h"
#include "platform/frame_time.h"
#include "platform/http_client.h"
#include "platform/location_service.h"
#include "platform/object_registry.h"
#include "platform/pointer_router.h"
#include "platform/preference_store.h"
#include "platform/resources.h"
#include "platform/scene_manager.h"
#include "platform/touch_input.h"

namespace pursuit {

class Camera;

// The device services an adapter hands to the engine. All must outlive the engine.
struct Services {
  Clock& clock;
  DebugLog& log;
  Device& device;
  LocationService& location;
  Compass& compass;
  TouchInput& touches;
  PreferenceStore& preferences;
  HttpClient& http;
  Vec2 screenSize{1080, 1920};
};

// Several engines may live side by side; nothing reaches one through a global. Code reaches its
// engine through what it works for: a component's engine(), an object's engine().
class Engine {
 public:
  explicit Engine(Services services);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Every loaded scene and the surviving set go through the normal destroy path (OnDisable,
  // OnDestroy) while the services still exist.
  ~Engine();

  // Runs one frame. The front end draws the object tree after it returns.
  void Frame();

  const Time& time() const { return time_; }
  Time& time() { return time_; }
  SceneManager& scenes() { return *scenes_; }
  const SceneManager& scenes() const { return *scenes_; }
  Resources& resources() { return resources_; }
  PointerRouter& pointers() { return pointers_; }
  DebugLog& log() { return services_.log; }
  Device& device() { return services_.device; }
  LocationService& location() { return services_.location; }
  const LocationService& location() const { return services_.location; }
  Compass& compass() { return services_.compass; }
  const Compass& compass() const { return services_.compass; }
  PreferenceStore& preferences() { return services_.preferences; }
  HttpClient& http() { return services_.http; }
  // The touches of the current frame.
  const std::vector<Touch>& touches() const { return touches_; }
  Vec2 screenSize() const { return services_.screenSize; }
  void SetScreenSize(Vec2 size) { services_.screenSize = size; }
  const ObjectRegistry& registry() const { return registry_; }

  // State of the layers above the engine that lasts as long as this engine (the cross-scene
  // session, the frame-event lists, the singletons): made on first use, destroyed after every
  // scene has gone.
  template <class T>
  T& Local();

  // A new root object in the active scene (in the surviving set when no scene is loaded).
  GameObject& CreateObject(std::string name);
  // Deferred to the end of the frame.
  void Destroy(GameObject& object);
  void Destroy(Component& component);

  // Every object of the loaded scenes and of the surviving set, parents before children.
  template <class F>
  void ForEachObject(F&& visit) const;
  // The first object with this name (or this path of names below a root), active ones first.
  GameObject* Find(std::string_view nameOrPath) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

 private:
  friend class Camera;
  friend class Component;
  friend class GameObject;
  friend class SceneManager;

  void UpdateClocks();
  void RunFixedSteps();
  // Calls step on every component that is running, walking the list as it was when the phase
  // began; components added meanwhile wait for the next phase.
  template <class Step>
  void ForEachRunning(Step&& step, const char* phase);
  void StepTasks();
  void ApplyDestroys();
  void DestroyImmediate(GameObject& object);
  // mayBePending: the object itself may still be queued for destruction.
  void DestroyNow(GameObject& object, bool mayBePending);
  void DestroyComponentNow(Component& component);
  void Activate(Component& component);
  void Deactivate(Component& component);
  void RegisterTaskOwner(Component& component);
  void Unregister(Component& component);
  // Runs Start; false when the component stopped running meanwhile.
  bool StartNow(Component& component);
  void Guard(Component& component, const char* step, void (Component::*call)());
  void Compact();

  Services services_;
  Time time_;
  double lastReal_ = 0;
  ObjectRegistry registry_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> locals_;
  std::unique_ptr<SceneManager> scenes_;
  Resources resources_;
  PointerRouter pointers_;
  std::vector<Touch> touches_;
  std::vector<Component*> components_;
  std::vector<Component*> taskOwners_;
  // The running cameras, in the order they began running (a camera leaves in OnDisable, which
  // always comes before it is freed).
  std::vector<Camera*> cameras_;
  bool needsCompaction_ = false;
  std::vector<GameObject*> pendingObjectDestroys_;
  std::vector<Component*> pendingComponentDestroys_;
};

template <class T>
T& Engine::Local() {
  auto& slot = locals_[std::type_index(typeid(T))];
  if (!slot)
    slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

template <class F>
void Engine::ForEachObject(F&& visit) const {
  auto walk = [&](auto& self, const GameObject& o) -> void {
    visit(const_cast<GameObject&>(o));
    for (const auto& c : o.children())
      self(self, *c);
  };
  for (Scene* s : scenes_->LoadedScenes()) {
    for (const auto& r : s->roots())
      walk(walk, *r);
  }
  for (const auto& r : scenes_->persistent().roots())
    walk(walk, *r);
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  ForEachObject([&](GameObject& o) {
    if (!includeInactive && !o.activeInHierarchy())
      return;
    for (T* t : o.GetComponents<T>()) {
      if (!t->destroyed())
        out.push_back(t);
    }
  });
  return out;
}

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
  auto all = FindObjectsOfType<T>(includeInactive);
  return all.empty() ? nullptr : all.front();
}

}  // namespace pursuit
