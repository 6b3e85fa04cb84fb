// Timed routines: game code that waits between its steps ("wait 1 s, then
// hide the toast"; "tick once a second, five times"), written as coroutines:
//
//   sl::Routine ToastView::ShowToast() {
//     co_await sl::WaitForSeconds(1);
//     HideBox();
//   }
//   mCoroutine = StartRoutine(ShowToast());
//
// A routine runs on behalf of a component, its owner. Starting it runs its
// body at once up to the first wait; later steps run in the scene's
// Phase::Routines. It ends when its body returns, when it is stopped through
// its handle or its owner, or when its owner is disabled (object deactivated
// or component switched off), like engine coroutines of a deactivated object.
// A routine that stops itself (directly or by disabling its owner) runs on to
// its next wait and ends there.
//
// Timing rule: a wait of s seconds that begins in frame N counts the frame
// times of frames N+1, N+2, ... and ends in the first frame in which they add
// up to s, within kTimeTolerance of rounding. At a fixed step of 1/60 s a
// 1 s wait begun in frame N ends in frame N+60; a wait of 0 ends in frame N+1.
// Waits begun between frames count from the next frame on.
//
// The coroutine frame is allocated when the routine is created; waiting and
// resuming allocate nothing. An exception thrown by a routine ends it and
// leaves the scene's frame step.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/Compat.h"

namespace sl {

class Component;
class Scene;
class RoutineSystem;

class Routine {
 public:
  static constexpr double kTimeTolerance = 1e-5;

  struct promise_type {
    Routine get_return_object() { return Routine(compat::coroutine_handle<promise_type>::from_promise(*this)); }
    compat::suspend_always initial_suspend() noexcept { return {}; }
    compat::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // What the suspended routine waits for.
    enum class Wait { None, Seconds, Frame, Until };
    void BeginWait(Wait kind);
    Wait wait = Wait::None;
    double seconds = 0;
    double elapsed = 0;
    int64_t sinceFrame = 0;
    bool (*poll)(void*) = nullptr;
    void* pollState = nullptr;
    Scene* scene = nullptr;
    std::exception_ptr error;
  };
  using Handle = compat::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : mHandle(other.mHandle) { other.mHandle = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  // Not yet started (started routines belong to the scene).
  bool valid() const { return static_cast<bool>(mHandle); }

  // Waits `seconds`, then calls `action`.
  static Routine Delay(float seconds, std::function<void()> action);
  // `count` times (forever when negative): waits `interval`, then calls
  // `action` with the number of calls made before (0, 1, ...).
  static Routine Repeat(float interval, int count, std::function<void(int)> action);

 private:
  friend class RoutineSystem;
  explicit Routine(Handle handle) : mHandle(handle) {}
  Handle mHandle;
};

// Refers to a started routine; stays safe after the routine or its scene ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  // Whether the handle refers to a routine at all (running or not).
  explicit operator bool() const { return mSlot != kNone; }
  bool IsRunning() const;
  void Stop() const;

 private:
  friend class RoutineSystem;
  static constexpr uint32_t kNone = UINT32_MAX;
  std::weak_ptr<RoutineSystem> mSystem;
  uint32_t mSlot = kNone;
  uint32_t mGeneration = 0;
};

// co_await WaitForSeconds(s): resumes once s seconds of frame time passed.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().seconds = seconds;
    h.promise().BeginWait(Routine::promise_type::Wait::Seconds);
  }
  void await_resume() const noexcept {}
  float seconds;
};

// co_await NextFrame(): resumes in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().BeginWait(Routine::promise_type::Wait::Frame); }
  void await_resume() const noexcept {}
};

// co_await WaitUntil(predicate): tests the predicate once a frame from the
// next frame on and resumes in the first frame in which it holds.
template <class Predicate>
struct WaitUntil {
  explicit WaitUntil(Predicate p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept {
    h.promise().poll = &Poll;
    h.promise().pollState = this;
    h.promise().BeginWait(Routine::promise_type::Wait::Until);
  }
  void await_resume() const noexcept {}
  static bool Poll(void* self) { return static_cast<WaitUntil*>(self)->predicate(); }
  Predicate predicate;
};

}  // namespace sl
