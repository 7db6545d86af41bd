#include "platform/component.h"

#include <exception>

#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/type_name.h"

namespace pursuit {

Component::~Component() {
  if (registry_)
    registry_->Retire(id_);
}

Transform& Component::transform() const {
  return owner_->transform();
}

Engine& Component::engine() const {
  return owner_->engine();
}

DebugLog& Component::log() const {
  return engine().log();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  if (!owner_->activeInHierarchy())
    return;
  if (enabled) {
    engine().Activate(*this);
  } else {
    engine().Deactivate(*this);
  }
}

void Component::StartTask(FrameTask task) {
  if (!task.Valid() || destroyRequested_)
    return;
  const Time& time = engine().time();
  tasks_.push_back({std::move(task), time.frameCount});
  engine().RegisterTaskOwner(*this);
  // A task runs up to its first wait at once, as a plain call would, and its next step comes
  // in the next frame. While it runs, StopAllTasks only marks the tasks: the running coroutine
  // must not be destroyed under itself.
  const bool outermost = !steppingTasks_;
  steppingTasks_ = true;
  try {
    tasks_.back().task.Step(time);
  } catch (const std::exception& e) {
    log().Error(ReadableTypeName(typeid(*this)) + " task of '" + owner_->name +
                "' failed: " + e.what());
  }
  if (!outermost)
    return;
  steppingTasks_ = false;
  if (stopRequested_) {
    stopRequested_ = false;
    tasks_.clear();
  }
}

void Component::StopAllTasks() {
  if (steppingTasks_) {
    stopRequested_ = true;
  } else {
    tasks_.clear();
  }
}

std::size_t Component::RunningTaskCount() const {
  std::size_t n = 0;
  for (const auto& t : tasks_)
    n += t.task.Done() ? 0 : 1;
  return n;
}

void Component::StepTasks() {
  steppingTasks_ = true;
  const Time& time = engine().time();
  // Tasks started during this walk are appended and wait for the next frame.
  const std::size_t count = tasks_.size();
  for (std::size_t i = 0; i < count && !stopRequested_ && running_; ++i) {
    if (tasks_[i].lastStepFrame == time.frameCount)
      continue;
    tasks_[i].lastStepFrame = time.frameCount;
    try {
      tasks_[i].task.Step(time);
    } catch (const std::exception& e) {
      log().Error(ReadableTypeName(typeid(*this)) + " task of '" + owner_->name +
                  "' failed: " + e.what());
    }
  }
  steppingTasks_ = false;
  if (stopRequested_) {
    stopRequested_ = false;
    tasks_.clear();
    return;
  }
  std::erase_if(tasks_, [](const OwnedTask& t) { return t.task.Done(); });
}

}  // namespace pursuit
