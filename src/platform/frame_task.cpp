#include "platform/frame_task.h"

namespace pursuit {

FrameTask& FrameTask::operator=(FrameTask&& other) noexcept {
  if (this != &other) {
    if (handle_)
      handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

FrameTask::~FrameTask() {
  if (handle_)
    handle_.destroy();
}

void FrameTask::Step(const Time& time) {
  if (Done())
    return;
  // The task may start other tasks of its owner while it runs, which can move this object:
  // only the handle, copied here, is used after resuming.
  const Handle handle = handle_;
  promise_type& root = handle.promise();
  root.time = &time;
  if (!root.leaf)
    root.leaf = handle;
  while (!handle.done()) {
    if (root.ready && !root.ready())
      return;
    root.ready = nullptr;
    root.transferred = false;
    root.leaf.resume();
    // A child that started or finished passes control on within the same step.
    if (!root.transferred)
      break;
  }
  if (handle.done() && root.error)
    std::rethrow_exception(std::exchange(root.error, nullptr));
}

void FrameTask::ChildAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& p = child.handle_.promise();
  p.continuation = parent;
  p.root = parent.promise().root;
  p.root->leaf = child.handle_;
  p.root->transferred = true;
}

void FrameTask::ChildAwaiter::await_resume() {
  promise_type& p = child.handle_.promise();
  if (p.error)
    std::rethrow_exception(std::exchange(p.error, nullptr));
}

void WaitSeconds::await_suspend(FrameTask::Handle h) const {
  FrameTask::promise_type* root = h.promise().root;
  const Time* time = root->time;
  const double deadline = time->time + seconds;
  root->ready = [time, deadline] { return time->time >= deadline; };
}

}  // namespace pursuit
