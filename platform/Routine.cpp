/*
 * Runs the coroutines of one scene. StartRoutine() passes a coroutine frame to the scene's
 * RoutineSystem, which runs it to its first wait and later resumes it from Tick() when that wait
 * is over. The awaitables record what they wait for in the promise through BeginWait(), and Tick()
 * reads it there. Handles name a slot by index and generation, so a handle to an ended routine
 * stops matching even when the slot is reused.
 */
#include "platform/Routine.h"

#include <vector>

#include "platform/Debug.h"
#include "platform/Scene.h"

namespace sl {

// The running routines of one scene, in start order. Slots are reused; a
// finished slot goes back to the free list only when it has left the order
// list, so an index seen during a tick never changes meaning.
class RoutineSystem : public IFrameSystem,
                      public IComponentObserver,
                      public std::enable_shared_from_this<RoutineSystem> {
 public:
  explicit RoutineSystem(Scene& scene) : mScene(scene) {
    mScene.AddSystem(Scene::Phase::Routines, this);
    mScene.AddComponentObserver(this);
  }
  ~RoutineSystem() override {
    for (Slot& s : mSlots)
      if (s.live) s.handle.destroy();
    mScene.RemoveSystem(this);
    mScene.RemoveComponentObserver(this);
  }

  RoutineHandle Start(Component& owner, Routine routine) {
    uint32_t index;
    if (!mFree.empty()) {
      index = mFree.back();
      mFree.pop_back();
    } else {
      index = static_cast<uint32_t>(mSlots.size());
      mSlots.emplace_back();
    }
    Slot& s = mSlots[index];
    s.handle = routine.mHandle;
    // Ownership of the frame moves to the slot; otherwise the parameter's destructor would destroy
    // a frame still in use.
    routine.mHandle = nullptr;
    // Must be set before the first resume, since BeginWait() takes the starting frame number from
    // the scene.
    s.handle.promise().scene = &mScene;
    s.owner = &owner;
    s.live = true;
    s.stopRequested = false;
    mOrder.push_back(index);
    RoutineHandle handle;
    handle.mSystem = weak_from_this();
    handle.mSlot = index;
    // Filled in before Resume(), which may move mSlots and leave s dangling. If the body finishes
    // at once, the generation has moved on and the handle reads as not running.
    handle.mGeneration = s.generation;
    Resume(index);
    return handle;
  }

  bool IsRunning(uint32_t index, uint32_t generation) const {
    return index < mSlots.size() && mSlots[index].live && mSlots[index].generation == generation &&
           !mSlots[index].stopRequested;
  }

  void Stop(uint32_t index, uint32_t generation) {
    if (!IsRunning(index, generation)) return;
    Slot& s = mSlots[index];
    if (s.resuming)
      s.stopRequested = true;  // ends when it next waits; its frame is in use now
    else
      Finish(index);
  }

  void StopAll(const Component& owner) {
    // Finish() leaves mOrder untouched, so the positions stay valid while routines are being
    // stopped.
    for (size_t i = 0; i < mOrder.size(); ++i) {
      const uint32_t index = mOrder[i];
      if (mSlots[index].live && mSlots[index].owner == &owner) Stop(index, mSlots[index].generation);
    }
  }

  void OnComponentDisabled(Component& component) override { StopAll(component); }

  void Tick(float deltaTime) override {
    const int64_t frame = mScene.frameCount();
    const size_t n = mOrder.size();  // routines started during this tick wait for the next frame
    for (size_t i = 0; i < n; ++i) {
      const uint32_t index = mOrder[i];
      Slot& s = mSlots[index];
      // A routine whose body is still on the call stack must not be resumed again.
      if (!s.live || s.resuming) continue;
      Routine::promise_type& p = s.handle.promise();
      // A wait begun in frame 10 is skipped in frame 10 and first counted in frame 11.
      if (p.sinceFrame >= frame) continue;
      bool ready = false;
      switch (p.wait) {
        case Routine::promise_type::Wait::Seconds:
          p.elapsed += deltaTime;
          ready = p.elapsed + Routine::kTimeTolerance >= p.seconds;
          break;
        case Routine::promise_type::Wait::Frame: ready = true; break;
        case Routine::promise_type::Wait::Until: ready = p.poll(p.pollState); break;
        // A routine suspended by something that never called BeginWait() stays suspended until it
        // is stopped.
        case Routine::promise_type::Wait::None: break;
      }
      if (ready) Resume(index);
    }
    // Drops ended routines while keeping start order. Slots are freed only here: if Finish() freed
    // them, a reused index could stand in mOrder twice and its routine would be ticked twice a
    // frame.
    size_t kept = 0;
    for (size_t i = 0; i < mOrder.size(); ++i) {
      if (mSlots[mOrder[i]].live)
        mOrder[kept++] = mOrder[i];
      else
        mFree.push_back(mOrder[i]);
    }
    mOrder.resize(kept);
  }

 private:
  struct Slot {
    Routine::Handle handle;
    Component* owner = nullptr;
    uint32_t generation = 0;
    bool live = false;
    bool resuming = false;
    bool stopRequested = false;
  };

  void Resume(uint32_t index) {
    Routine::Handle h = mSlots[index].handle;
    h.promise().wait = Routine::promise_type::Wait::None;
    mSlots[index].resuming = true;
    h.resume();  // may start routines and so move mSlots
    Slot& s = mSlots[index];
    s.resuming = false;
    if (!h.done() && !s.stopRequested) return;
    // Copied out first, because Finish() destroys the promise that holds it.
    std::exception_ptr error = h.promise().error;
    Finish(index);
    if (error) std::rethrow_exception(error);
  }

  // Clears the slot before destroying the frame, since the frame's locals may have destructors
  // that query or stop this routine; they then find it ended. The new generation invalidates
  // existing handles.
  void Finish(uint32_t index) {
    Slot& s = mSlots[index];
    Routine::Handle h = s.handle;
    s.handle = nullptr;
    s.live = false;
    s.owner = nullptr;
    ++s.generation;
    h.destroy();
  }

  Scene& mScene;
  std::vector<Slot> mSlots;
  std::vector<uint32_t> mOrder;
  std::vector<uint32_t> mFree;
};

void Routine::promise_type::BeginWait(Wait kind) {
  wait = kind;
  elapsed = 0;
  sinceFrame = scene ? scene->frameCount() : 0;
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // Only a routine that was never started still holds its frame here; Start() takes the handle
    // away.
    if (mHandle) mHandle.destroy();
    mHandle = other.mHandle;
    other.mHandle = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (mHandle) mHandle.destroy();
}

// The parameters are taken by value and so live in the coroutine frame, which outlasts the call
// that created it.
Routine Routine::Delay(float seconds, std::function<void()> action) {
  co_await WaitForSeconds(seconds);
  action();
}

Routine Routine::Repeat(float interval, int count, std::function<void(int)> action) {
  // A count of 0 ends the routine at its first resume without a wait or a call.
  for (int i = 0; count < 0 || i < count; ++i) {
    co_await WaitForSeconds(interval);
    action(i);
  }
}

bool RoutineHandle::IsRunning() const {
  // The lock fails once the scene has released its system, and the handle then reads as ended.
  auto system = mSystem.lock();
  return system && system->IsRunning(mSlot, mGeneration);
}

void RoutineHandle::Stop() const {
  if (auto system = mSystem.lock()) system->Stop(mSlot, mGeneration);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  Scene* scene = mGameObject ? mGameObject->scene() : nullptr;
  if (!routine.valid()) return {};
  // On refusal the routine parameter is destroyed along with its frame, and its body never runs.
  if (!scene || !isActiveAndEnabled()) {
    Debug::Log("Routine not started: " + (mGameObject ? mGameObject->path() : std::string("?")) +
               " is not active and enabled");
    return {};
  }
  return scene->Service<RoutineSystem>()->Start(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() {
  Scene* scene = mGameObject ? mGameObject->scene() : nullptr;
  if (auto* system = scene ? scene->FindService<RoutineSystem>() : nullptr) system->StopAll(*this);
}

}  // namespace sl
