#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/type_name.h"

namespace pursuit {

Engine::Engine(Services services)
    : services_(services),
      scenes_(std::make_unique<SceneManager>(*this)),
      resources_(services.log),
      pointers_(*this) {
  lastReal_ = services_.clock.RealSeconds();
  time_.utcNow = services_.clock.UtcNow();
}

Engine::~Engine() {
  // Scenes go first, while the services they use still exist, and through the destroy path, so
  // components take what they hung on the services (log handlers, say) off again.
  scenes_->DestroyEverything();
  pendingObjectDestroys_.clear();
  pendingComponentDestroys_.clear();
  scenes_.reset();
  locals_.clear();
}

void Engine::Frame() {
  // One frame, always in this order:
  //   1. clocks          real, game and UTC time for this frame
  //   2. input           touches, pointer events to controls, HTTP results, location
  //   3. fixed steps     FixedUpdate, as many 0.02 s steps as game time has passed
  //   4. Update          Start first for components that have not started
  //   5. frame tasks     each running component's tasks, one step
  //   6. LateUpdate
  //   7. destroys        requested during the frame
  //   8. scene changes   loads and removals under way advance; finished ones apply
  // The front end draws the tree once Frame() has returned.
  UpdateClocks();
  touches_ = services_.touches.ReadFrame();
  pointers_.Process(touches_);
  services_.http.Poll();
  services_.location.Poll();
  RunFixedSteps();
  ForEachRunning(
      [this](Component& c) {
        if (!c.started_ && !StartNow(c))
          return;
        c.Update();
      },
      "Update");
  StepTasks();
  // Components added since Update have not started and wait for the next frame.
  ForEachRunning(
      [](Component& c) {
        if (c.started_)
          c.LateUpdate();
      },
      "LateUpdate");
  ApplyDestroys();
  scenes_->Advance();
  ApplyDestroys();
  if (needsCompaction_)
    Compact();
}

void Engine::UpdateClocks() {
  const double real = services_.clock.RealSeconds();
  const double realDelta = std::max(0.0, real - lastReal_);
  lastReal_ = real;
  ++time_.frameCount;
  time_.unscaledDeltaTime = realDelta;
  time_.unscaledTime += realDelta;
  time_.realtimeSinceStartup = time_.unscaledTime;
  time_.deltaTime = std::min(realDelta, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;
  // One fixed step of game time lasts longer in real time when the game runs slower.
  time_.fixedUnscaledDeltaTime =
      time_.timeScale > 0 ? time_.fixedDeltaTime / time_.timeScale : time_.fixedDeltaTime;
  time_.utcNow = services_.clock.UtcNow();
}

void Engine::RunFixedSteps() {
  // The tolerance keeps rounding in the sums from moving a step to the next frame.
  while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
    time_.fixedTime += time_.fixedDeltaTime;
    ForEachRunning(
        [this](Component& c) {
          if (!c.started_ && !StartNow(c))
            return;
          c.FixedUpdate();
        },
        "FixedUpdate");
  }
}

template <class Step>
void Engine::ForEachRunning(Step&& step, const char* phase) {
  // One handler around the whole walk keeps the per-call cost at a plain virtual call; a step
  // that throws is logged and the walk goes on after it.
  const std::size_t count = components_.size();
  std::size_t i = 0;
  while (i < count) {
    try {
      for (; i < count; ++i) {
        Component* c = components_[i];
        if (c && c->running_)
          step(*c);
      }
    } catch (const std::exception& e) {
      Component* c = components_[i];
      log().Error(std::string(phase) + " of " + ReadableTypeName(typeid(*c)) + " on '" +
                  c->gameObject().name + "' failed: " + e.what());
      ++i;
    }
  }
}

bool Engine::StartNow(Component& c) {
  c.started_ = true;
  Guard(c, "Start", &Component::Start);
  // Start may have switched the component or its object off.
  return c.running_;
}

void Engine::Guard(Component& component, const char* step, void (Component::*call)()) {
  try {
    (component.*call)();
  } catch (const std::exception& e) {
    log().Error(std::string(step) + " of " + ReadableTypeName(typeid(component)) + " on '" +
                component.gameObject().name + "' failed: " + e.what());
  }
}

void Engine::StepTasks() {
  const std::size_t count = taskOwners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = taskOwners_[i];
    if (c && c->running_ && !c->tasks_.empty())
      c->StepTasks();
  }
}

void Engine::Activate(Component& c) {
  if (c.destroyRequested_)
    return;
  GameObject& owner = *c.owner_;
  if (!c.awake_) {
    c.awake_ = true;
    c.registryIndex_ = components_.size();
    components_.push_back(&c);
    Guard(c, "Awake", &Component::Awake);
  }
  if (c.running_ || !c.enabled_ || !owner.activeInHierarchy() || c.destroyRequested_)
    return;
  c.running_ = true;
  Guard(c, "OnEnable", &Component::OnEnable);
}

void Engine::Deactivate(Component& c) {
  if (!c.running_)
    return;
  c.running_ = false;
  Guard(c, "OnDisable", &Component::OnDisable);
}

void Engine::RegisterTaskOwner(Component& c) {
  if (c.taskOwnerIndex_ != Component::kUnregistered)
    return;
  c.taskOwnerIndex_ = taskOwners_.size();
  taskOwners_.push_back(&c);
}

void Engine::Unregister(Component& c) {
  if (c.registryIndex_ != Component::kUnregistered) {
    components_[c.registryIndex_] = nullptr;
    c.registryIndex_ = Component::kUnregistered;
    needsCompaction_ = true;
  }
  if (c.taskOwnerIndex_ != Component::kUnregistered) {
    taskOwners_[c.taskOwnerIndex_] = nullptr;
    c.taskOwnerIndex_ = Component::kUnregistered;
    needsCompaction_ = true;
  }
}

void Engine::Compact() {
  auto compact = [](std::vector<Component*>& list, std::size_t Component::*index) {
    std::size_t out = 0;
    for (Component* c : list) {
      if (!c)
        continue;
      c->*index = out;
      list[out++] = c;
    }
    list.resize(out);
  };
  compact(components_, &Component::registryIndex_);
  compact(taskOwners_, &Component::taskOwnerIndex_);
  needsCompaction_ = false;
}

GameObject& Engine::CreateObject(std::string name) {
  Scene* scene = scenes_->GetActiveScene();
  return (scene ? *scene : scenes_->persistent()).CreateRoot(std::move(name));
}

void Engine::Destroy(GameObject& object) {
  if (object.destroyRequested_)
    return;
  object.destroyRequested_ = true;
  pendingObjectDestroys_.push_back(&object);
}

void Engine::Destroy(Component& component) {
  if (component.destroyRequested_)
    return;
  component.destroyRequested_ = true;
  pendingComponentDestroys_.push_back(&component);
}

void Engine::ApplyDestroys() {
  // Destroying one object may destroy others (OnDestroy handlers), so drain until empty.
  while (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty()) {
    if (!pendingComponentDestroys_.empty()) {
      Component* c = pendingComponentDestroys_.back();
      pendingComponentDestroys_.pop_back();
      DestroyComponentNow(*c);
      continue;
    }
    GameObject* o = pendingObjectDestroys_.back();
    pendingObjectDestroys_.pop_back();
    DestroyNow(*o, false);
  }
}

void Engine::DestroyComponentNow(Component& c) {
  c.destroyRequested_ = true;
  Deactivate(c);
  if (c.awake_)
    Guard(c, "OnDestroy", &Component::OnDestroy);
  Unregister(c);
  auto& list = c.owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end())
    list.erase(it);
}

void Engine::DestroyImmediate(GameObject& object) {
  DestroyNow(object, object.destroyRequested_);
}

void Engine::DestroyNow(GameObject& object, bool mayBePending) {
  // Steps of the whole subtree end first; then it is unhooked and freed. A request to destroy
  // (the object or a component) was queued exactly when its flag was first set, so the flags
  // tell whether the queues name anything in the subtree.
  bool pendingInside = mayBePending;
  auto shutDown = [this, &object, &pendingInside](auto& self, GameObject& o) -> void {
    pendingInside = pendingInside || (&o != &object && o.destroyRequested_);
    o.destroyRequested_ = true;
    o.activeInHierarchy_ = false;
    for (auto& c : o.components_) {
      pendingInside = pendingInside || c->destroyRequested_;
      c->destroyRequested_ = true;
      Deactivate(*c);
    }
    for (auto& c : o.components_) {
      if (c->awake_)
        Guard(*c, "OnDestroy", &Component::OnDestroy);
      Unregister(*c);
    }
    for (auto& child : o.children_)
      self(self, *child);
  };
  shutDown(shutDown, object);

  // Pending requests for objects in this subtree are void now. Only looked for when there are
  // any: destroying many markers one by one must not walk the queue once per marker.
  if (pendingInside) {
    auto inSubtree = [&object](const GameObject* o) {
      for (; o; o = o->parent()) {
        if (o == &object)
          return true;
      }
      return false;
    };
    std::erase_if(pendingObjectDestroys_, inSubtree);
    std::erase_if(pendingComponentDestroys_,
                  [&](const Component* c) { return inSubtree(c->owner_); });
  }

  // From the back: the queue is drained from its end, so siblings requested in order go
  // last first, each found at once.
  auto& siblings = object.parent_ ? object.parent_->children_ : object.scene_->roots_;
  auto it = std::find_if(siblings.rbegin(), siblings.rend(),
                         [&](const auto& p) { return p.get() == &object; });
  if (it != siblings.rend())
    siblings.erase(std::next(it).base());
}

GameObject* Engine::Find(std::string_view nameOrPath) const {
  GameObject* inactiveMatch = nullptr;
  GameObject* activeMatch = nullptr;
  const bool isPath = nameOrPath.find('/') != std::string_view::npos;
  ForEachObject([&](GameObject& o) {
    if (activeMatch)
      return;
    const bool matches =
        isPath ? o.Path() == nameOrPath || o.Path().ends_with("/" + std::string(nameOrPath))
               : o.name == nameOrPath;
    if (!matches)
      return;
    if (o.activeInHierarchy()) {
      activeMatch = &o;
    } else if (!inactiveMatch) {
      inactiveMatch = &o;
    }
  });
  return activeMatch ? activeMatch : inactiveMatch;
}

}  // namespace pursuit
