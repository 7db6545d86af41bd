// A routine that runs on the main loop in steps: a C++20 coroutine resumed once per frame.
#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/coroutine.h"
#include "platform/frame_time.h"

namespace pursuit {

// A FrameTask is move-only and owned by the component that started it (Component::StartTask);
// destroying it destroys the coroutine and everything it holds, so an abandoned request fires
// nothing. Inside a task:
//   co_await NextFrame();            resume on the next frame
//   co_await WaitSeconds(s);         resume on the first frame whose game time is s later
//   co_await WaitUntil(predicate);   resume on the first frame the predicate holds (no wait if
//                                    it already holds)
//   co_await OtherTask();            run another task to its end, starting at once
class [[nodiscard]] FrameTask {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  // What the leaf waits for: a test on state the waiting awaiter holds in the suspended frame,
  // so that a wait costs no allocation and no type-erased call object.
  struct Ready {
    bool (*test)(const void* state) = nullptr;
    const void* state = nullptr;
    explicit operator bool() const { return test != nullptr; }
    bool operator()() const { return test(state); }
  };

  struct promise_type {
    FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        // Hands control back to the awaiting task through the root's Step loop (no symmetric
        // transfer: WebAssembly without tail calls cannot do it).
        void await_suspend(Handle h) noexcept {
          promise_type& p = h.promise();
          if (p.continuation) {
            p.root->leaf = p.continuation;
            p.root->transferred = true;
          }
        }
        void await_resume() noexcept {}
      };
      return FinalAwaiter{};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Frames come from a per-thread cache of finished tasks' frames: a request's task ends and
    // the next of its size starts a moment later, so most tasks cost no heap allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    // The task that awaits this one, if any.
    Handle continuation;
    // The outermost task of the chain; its `leaf` is the innermost task currently waiting.
    promise_type* root = this;
    Handle leaf;
    // What the leaf waits for; empty means the next frame.
    Ready ready;
    // Set when the leaf changed (a child started or ended) and must run on in this step.
    bool transferred = false;
    // The clocks of the frame being run, kept on the root.
    const Time* time = nullptr;
    std::exception_ptr error;
  };

  FrameTask() = default;
  FrameTask(FrameTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  FrameTask& operator=(FrameTask&& other) noexcept;
  FrameTask(const FrameTask&) = delete;
  FrameTask& operator=(const FrameTask&) = delete;
  ~FrameTask();

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }

  // Runs the task one step if what it waits for has come; rethrows an exception that escaped
  // the task. Only the owner calls this, once per frame.
  void Step(const Time& time);

  // Awaiting a task from another task runs it as a child.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() && noexcept;

 private:
  explicit FrameTask(Handle handle) : handle_(handle) {}

  Handle handle_;
};

struct FrameTask::ChildAwaiter {
  FrameTask child;
  bool await_ready() const noexcept { return child.Done(); }
  void await_suspend(Handle parent) noexcept;
  void await_resume();
};

inline FrameTask::ChildAwaiter FrameTask::operator co_await() && noexcept {
  return ChildAwaiter{std::move(*this)};
}

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h) const { h.promise().root->ready = {}; }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  explicit WaitSeconds(double duration) : seconds(duration) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h);
  void await_resume() const noexcept {}
  double seconds;

 private:
  static bool Passed(const void* self);
  const Time* time_ = nullptr;
  double deadline_ = 0;
};

template <class Predicate>
struct WaitUntil {
  // g++ 12 destroys a closure made inside a co_await expression twice, so a capture with a
  // destructor (a shared_ptr, a string) is released twice. A closure made there may capture
  // only trivially destructible values (pointers, references, this); name any other first:
  //   auto ready = [operation] { return operation->done(); };
  //   co_await WaitUntil(ready);
  template <class P>
  explicit WaitUntil(P&& condition) : predicate(std::forward<P>(condition)) {
    static_assert(std::is_lvalue_reference_v<P> || std::is_trivially_destructible_v<Predicate>,
                  "name a predicate that captures values with destructors before co_await");
  }
  bool await_ready() { return predicate(); }
  // The awaiter lives in the suspended frame until it resumes, so the test can point at it.
  void await_suspend(FrameTask::Handle h) { h.promise().root->ready = {&Holds, this}; }
  void await_resume() const noexcept {}
  mutable Predicate predicate;

 private:
  static bool Holds(const void* self) { return static_cast<const WaitUntil*>(self)->predicate(); }
};

template <class P>
WaitUntil(P&&) -> WaitUntil<std::decay_t<P>>;

}  // namespace pursuit
