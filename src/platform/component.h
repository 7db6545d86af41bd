// Base class of everything that gives a display object behaviour: the lifecycle steps and the
// frame tasks the component owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/frame_task.h"
#include "platform/object_description.h"
#include "platform/object_registry.h"

namespace pursuit {

class DebugLog;
class Engine;
class GameObject;
class Transform;

// Lifecycle, as the engine drives it:
//   Awake      once, when the object is first active in a loaded scene
//   OnEnable   each time the component becomes enabled and its object active
//   Start      once, before the first FixedUpdate or Update
//   FixedUpdate, Update, LateUpdate   every fixed step / frame while enabled and active
//   OnDisable  each time it stops being enabled and active, and before OnDestroy
//   OnDestroy  once, when it or its object is destroyed (only if Awake ran)
// No exception escapes a step: the engine logs it and carries on with the next frame.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;
  DebugLog& log() const;
  // The engine-issued identity, for handles.
  ObjectId objectId() const { return id_; }
  const ObjectRegistry& registry() const { return *registry_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, awake, not destroyed and its object active in a loaded scene.
  bool isActiveAndEnabled() const { return running_; }
  bool destroyed() const { return destroyRequested_; }

  template <class T>
  T* GetComponent() const;

  // Starts a task owned by this component: it runs at once up to its first wait, then once per
  // frame after Update while the component is active and enabled. It dies with the component.
  void StartTask(FrameTask task);
  void StopAllTasks();
  std::size_t RunningTaskCount() const;

  // Adds what this component shows (text, colour, ...) to a description of its object.
  virtual void Describe(ObjectDescription& /*out*/) const {}

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;

  void StepTasks();

  GameObject* owner_ = nullptr;
  ObjectRegistry* registry_ = nullptr;
  ObjectId id_;
  bool enabled_ = true;
  bool awake_ = false;
  bool started_ = false;
  bool running_ = false;
  bool destroyRequested_ = false;
  bool steppingTasks_ = false;
  bool stopRequested_ = false;
  static constexpr std::size_t kUnregistered = static_cast<std::size_t>(-1);
  std::size_t registryIndex_ = kUnregistered;
  std::size_t taskOwnerIndex_ = kUnregistered;
  struct OwnedTask {
    FrameTask task;
    std::int64_t lastStepFrame;
  };
  std::vector<OwnedTask> tasks_;
};

}  // namespace pursuit

#include "platform/game_object.h"

namespace pursuit {

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

}  // namespace pursuit
