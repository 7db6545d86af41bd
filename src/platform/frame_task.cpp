#include "platform/frame_task.h"

#include <array>
#include <new>

namespace pursuit {

namespace {

// Freed frames by size class (multiples of kGrain bytes), a few of each kept for the next
// task. Frames are plain heap blocks, so one freed on another thread simply joins that
// thread's cache. Larger frames go straight to the heap.
class FramePool {
 public:
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kClasses = 16;
  static constexpr std::size_t kKeptPerClass = 16;

  ~FramePool() {
    gone = true;
    for (Block*& list : free_) {
      while (list) {
        Block* next = list->next;
        ::operator delete(list);
        list = next;
      }
    }
  }

  static void* Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses)
      return ::operator new(size);
    // Always the whole class, so that the block may join any thread's cache when it is freed.
    if (gone)
      return ::operator new((c + 1) * kGrain);
    FramePool& pool = Instance();
    if (Block* block = pool.free_[c]) {
      pool.free_[c] = block->next;
      --pool.count_[c];
      return block;
    }
    return ::operator new((c + 1) * kGrain);
  }

  static void Give(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (gone || c >= kClasses) {
      ::operator delete(frame);
      return;
    }
    FramePool& pool = Instance();
    if (pool.count_[c] >= kKeptPerClass) {
      ::operator delete(frame);
      return;
    }
    pool.free_[c] = new (frame) Block{pool.free_[c]};
    ++pool.count_[c];
  }

 private:
  struct Block {
    Block* next;
  };

  static std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
  static FramePool& Instance() {
    thread_local FramePool pool;
    return pool;
  }

  // Set once this thread's cache is destroyed: a task freed later (by another thread-local
  // object's destructor) goes to the heap.
  static thread_local bool gone;
  std::array<Block*, kClasses> free_{};
  std::array<std::size_t, kClasses> count_{};
};

thread_local bool FramePool::gone = false;

}  // namespace

void* FrameTask::promise_type::operator new(std::size_t size) {
  return FramePool::Take(size);
}

void FrameTask::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  FramePool::Give(frame, size);
}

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
    root.ready = {};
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

void WaitSeconds::await_suspend(FrameTask::Handle h) {
  FrameTask::promise_type* root = h.promise().root;
  time_ = root->time;
  deadline_ = time_->time + seconds;
  root->ready = {&Passed, this};
}

bool WaitSeconds::Passed(const void* self) {
  const auto* wait = static_cast<const WaitSeconds*>(self);
  return wait->time_->time >= wait->deadline_;
}

}  // namespace pursuit
