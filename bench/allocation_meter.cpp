/*
 * Replaces the global operator new and delete so that heap blocks obtained through them are
 * counted by their usable size. The operators forward to Allocate and Free, which keep a running
 * total and a high-water mark in shared atomics. Begin() copies the total into both marks, and
 * PeakExtraBytes() subtracts them later, so Begin() must come first.
 */
#include "allocation_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace pursuit::bench {
namespace {

// Bytes live through operator new, as the allocator sized them, and the highest value since
// Begin().
std::atomic<long long> live{0};
std::atomic<long long> peak{0};
std::atomic<long long> start{0};

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which the next check would take for exhausted memory.
  void* p = std::malloc(size ? size : 1);
  if (!p)
    throw std::bad_alloc();
  const long long now =
      live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
      static_cast<long long>(malloc_usable_size(p));
  long long high = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads high, so the loop ends once this value is stored or another thread
  // has recorded one at least as large.
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Free(void* p) {
  if (!p)
    return;
  // The size must be read before the block is freed.
  live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void AllocationMeter::Begin() {
  const long long now = live.load();
  start = now;
  peak = now;
}

std::size_t AllocationMeter::PeakExtraBytes() {
  const long long extra = peak.load() - start.load();
  return extra > 0 ? static_cast<std::size_t>(extra) : 0;
}

}  // namespace pursuit::bench

void* operator new(std::size_t size) {
  return pursuit::bench::Allocate(size);
}
void* operator new[](std::size_t size) {
  return pursuit::bench::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return pursuit::bench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return pursuit::bench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  pursuit::bench::Free(p);
}
void operator delete[](void* p) noexcept {
  pursuit::bench::Free(p);
}
// The size passed in is ignored, since Free subtracts what Allocate added.
void operator delete(void* p, std::size_t) noexcept {
  pursuit::bench::Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  pursuit::bench::Free(p);
}
