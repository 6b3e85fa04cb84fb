#include "tests/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// The sanitizers that bring an allocator of their own keep it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SL_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef SL_COUNT_ALLOCATIONS
#define SL_COUNT_ALLOCATIONS 1
#endif

// With glibc the C allocation calls are counted too, through its own entry points.
#if SL_COUNT_ALLOCATIONS && defined(__GLIBC__)
#define SL_COUNT_MALLOC 1
#else
#define SL_COUNT_MALLOC 0
#endif

// Every counted allocation passes here: a debugger's breakpoint on it shows
// where the allocations of a test come from.
extern "C" __attribute__((noinline)) void sl_counted_allocation() { asm volatile(""); }

namespace {
// Per thread, so work of other threads does not count. Plain values with no
// constructor: safe to touch from inside the allocator at any time.
thread_local int gCounting = 0;
thread_local size_t gAllocations = 0;

inline void Counted() {
  if (gCounting > 0) {
    ++gAllocations;
    sl_counted_allocation();
  }
}
}  // namespace

#if SL_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* ptr, std::size_t size) noexcept;

void* malloc(std::size_t size) noexcept {
  Counted();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  Counted();
  return __libc_calloc(count, size);
}
void* realloc(void* ptr, std::size_t size) noexcept {
  if (size != 0) Counted();
  return __libc_realloc(ptr, size);
}
}
#endif

#if SL_COUNT_ALLOCATIONS
namespace {
void* Allocate(std::size_t n) noexcept {
#if !SL_COUNT_MALLOC
  Counted();  // else malloc counts it
#endif
  return std::malloc(n ? n : 1);
}
void* AllocateAligned(std::size_t n, std::align_val_t align) noexcept {
  Counted();  // aligned_alloc is not replaced
  const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
  return std::aligned_alloc(a, (n + a - 1) / a * a);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t align) {
  if (void* p = AllocateAligned(n, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t align) {
  if (void* p = AllocateAligned(n, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(n, align);
}
void* operator new[](std::size_t n, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(n, align);
}
// Every form frees with free; the compiler sees only new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace sl::test {

bool AllocationCounter::Available() { return SL_COUNT_ALLOCATIONS != 0; }

AllocationCounter::AllocationCounter() : mStart(gAllocations) { ++gCounting; }

AllocationCounter::~AllocationCounter() { Stop(); }

size_t AllocationCounter::count() const { return mRunning ? gAllocations - mStart : mStopped; }

size_t AllocationCounter::Stop() {
  if (mRunning) {
    mStopped = gAllocations - mStart;
    mRunning = false;
    --gCounting;
  }
  return mStopped;
}

}  // namespace sl::test
