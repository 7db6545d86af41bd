// Picks the standard coroutine header, or the experimental one of older libc++ (Emscripten).
#pragma once

#if __has_include(<coroutine>) && !defined(PURSUIT_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace pursuit::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace pursuit::coro
#else
#include <experimental/coroutine>
namespace pursuit::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace pursuit::coro
#endif
