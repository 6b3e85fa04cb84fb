/*
 * Takes components through Awake, OnEnable, Start, Update and OnDisable and runs the frame.
 * Refresh() compares whether a component should be on with whether its hooks are on, and calls the
 * hooks for the difference; while a tree is being built this is put off until FlushPendingWake().
 * Step() runs the systems, queued Starts and Updates in a fixed order, then destroys queued
 * objects. Entries removed during a frame are set to null and compacted at its end, so running
 * loops keep their indices.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <bit>

namespace sl {

Scene* Scene::sCurrent = nullptr;

Scene::Scene() : mRoot(std::make_unique<GameObject>("")) {
  mRoot->mScene = this;
  if (!sCurrent) sCurrent = this;
}

Scene::~Scene() {
  // Components unregister while the tree goes away; nothing may run hooks.
  mLoaded = false;
  mRoot.reset();
  // Cleared while the system and observer lists still exist, because a service such as
  // RoutineSystem unregisters from them in its destructor.
  mServices.clear();
  if (sCurrent == this) sCurrent = nullptr;
}

// The counter is shared by all scenes, so a slot number is never handed out twice.
size_t Scene::NextServiceSlot() {
  static size_t next = 0;
  return next++;
}

void Component::SetEnabled(bool value) {
  if (mEnabled == value) return;
  mEnabled = value;
  if (mGameObject && mGameObject->scene()) mGameObject->scene()->Refresh(this);
}

bool Component::isActiveAndEnabled() const {
  return mEnabled && mGameObject && mGameObject->activeInHierarchy();
}

// Sets the component's update bit from its flags. The index is checked against the list first, as
// it may not refer to this scene's entry.
void Scene::SyncUpdating(const Component* c) {
  const size_t i = c->mSceneIndex;
  if (i < mComponents.size() && mComponents[i] == c) SetUpdating(i, c->mUpdates && c->mStarted && c->mHooksEnabled);
}

void Scene::Register(Component* c) {
  c->mSceneIndex = mComponents.size();
  mComponents.push_back(c);
  // One word holds the bits of 64 components, so the 65th adds a second word.
  if (mUpdating.size() * 64 < mComponents.size()) mUpdating.push_back(0);
  if (building()) {
    c->mPendingWake = true;
    mPendingWake.push_back(c);
  } else {
    Refresh(c);
  }
}

void Scene::Unregister(Component* c) {
  if (c->mSceneIndex < mComponents.size() && mComponents[c->mSceneIndex] == c) {
    // Nulled, not erased: the update loop in Step() may be running over these indices. Clearing
    // the bit keeps that loop away from the null entry.
    mComponents[c->mSceneIndex] = nullptr;
    SetUpdating(c->mSceneIndex, false);
    mHasHoles = true;
  }
  std::replace(mStartQueue.begin(), mStartQueue.end(), c, static_cast<Component*>(nullptr));
  std::replace(mPendingWake.begin(), mPendingWake.end(), c, static_cast<Component*>(nullptr));
}

void Scene::Refresh(Component* c) {
  if (!mLoaded || c->mPendingWake) return;
  bool activeObj = c->mGameObject->activeInHierarchy();
  if (activeObj && !c->mAwoken) {
    c->mAwoken = true;
    c->Awake();
    // Awake may have deactivated its own object, so the state is read again.
    activeObj = c->mGameObject->activeInHierarchy();
  }
  bool want = activeObj && c->mEnabled;
  if (want && !c->mHooksEnabled) {
    // The flag changes before the hook runs, so a hook that switches its own component off
    // re-enters Refresh() with the state already correct.
    c->mHooksEnabled = true;
    // Switching off and on again before the first Start does not queue the component twice.
    if (!c->mStarted && !c->mStartQueued) {
      c->mStartQueued = true;
      mStartQueue.push_back(c);
    }
    SyncUpdating(c);
    c->OnEnable();
  } else if (!want && c->mHooksEnabled) {
    c->mHooksEnabled = false;
    SyncUpdating(c);
    c->OnDisable();
    // This is where RoutineSystem stops the routines the component owns.
    for (size_t i = 0; i < mObservers.size(); ++i) mObservers[i]->OnComponentDisabled(*c);
  }
}

void Scene::FlushPendingWake() {
  // Every Awake of a batch runs before any OnEnable of it; hooks that add
  // components make a further batch.
  while (!mPendingWake.empty()) {
    std::vector<Component*> batch;
    batch.swap(mPendingWake);
    // With the count raised, an Instantiate() inside an Awake does not flush when it ends; what it
    // made waits for the next batch.
    ++mBuildDepth;
    for (Component* c : batch)
      if (c && !c->mAwoken && c->mGameObject->activeInHierarchy()) {
        c->mAwoken = true;
        c->mPendingWake = false;
        c->Awake();
      }
    --mBuildDepth;
    for (Component* c : batch)
      if (c) {
        // Components on inactive objects lose the mark without an Awake; a later Refresh() wakes
        // them once their object is active.
        c->mPendingWake = false;
        Refresh(c);
      }
  }
}

void Scene::Load() {
  if (mLoaded) return;
  mLoaded = true;
  if (mBuildDepth == 0) FlushPendingWake();
}

void Scene::EndBuild() {
  if (mBuildDepth > 0) --mBuildDepth;
  if (mBuildDepth == 0 && mLoaded) FlushPendingWake();
}

GameObject& Scene::Instantiate(const Template& factory, GameObject& parent) {
  BeginBuild();
  GameObject& made = factory(parent);
  EndBuild();
  return made;
}

// Only queues the object, which stays in the tree until the end of Step(). The root and objects
// already queued are ignored.
void Scene::Destroy(GameObject* obj) {
  if (!obj || obj == mRoot.get()) return;
  for (auto& queued : mDestroyQueue)
    if (queued.get() == obj) return;
  mDestroyQueue.emplace_back(obj);
}

void Scene::AddSystem(Phase phase, IFrameSystem* system) {
  // Inserting after equal phases makes systems of one phase run in the order they were added.
  auto it = std::upper_bound(mSystems.begin(), mSystems.end(), phase,
                             [](Phase p, const auto& entry) { return p < entry.first; });
  mSystems.insert(it, {phase, system});
}

void Scene::RemoveSystem(IFrameSystem* system) {
  std::erase_if(mSystems, [system](const auto& e) { return e.second == system; });
  // A system removed while its phase is running is skipped instead of being called through a stale
  // pointer.
  std::replace(mRunList.begin(), mRunList.end(), system, static_cast<IFrameSystem*>(nullptr));
}

void Scene::AddComponentObserver(IComponentObserver* observer) { mObservers.push_back(observer); }

void Scene::RemoveComponentObserver(IComponentObserver* observer) { std::erase(mObservers, observer); }

void Scene::RunSystems(Phase phase, float dt) {
  // A copy, because a system may add or remove systems while it ticks.
  mRunList.clear();
  for (auto& [p, system] : mSystems)
    if (p == phase) mRunList.push_back(system);
  for (size_t i = 0; i < mRunList.size(); ++i)
    if (mRunList[i]) mRunList[i]->Tick(dt);
  mRunList.clear();
}

void Scene::Step(float deltaTime) {
  Scene* previous = sCurrent;
  sCurrent = this;
  mDeltaTime = deltaTime;
  mTime += deltaTime;
  ++mFrameCount;

  RunSystems(Phase::FrameStart, deltaTime);

  if (!mStartQueue.empty()) {
    std::vector<Component*> starting;
    // Swapped out first, so components queued by a Start hook get their own Start in the next
    // frame.
    starting.swap(mStartQueue);
    for (Component* c : starting) {
      if (!c) continue;
      // Cleared even if the component is now off, so that enabling it later queues it again.
      c->mStartQueued = false;
      if (!c->mStarted && c->mHooksEnabled) {
        c->mStarted = true;
        SyncUpdating(c);
        c->Start();
      }
    }
  }

  // Components attached during this loop start updating next frame. Most
  // components have no Update: the bits say which to call, and are read again
  // after each call, since an Update may switch others on or off.
  const size_t n = mComponents.size();
  for (size_t i = 0; i < n;) {
    // At i = 70 this is word 1 shifted by 6. If bit 75 is the next one set, the count of trailing
    // zeros is 5 and i becomes 75; if none is left, i jumps to 128.
    const uint64_t ahead = mUpdating[i / 64] >> (i % 64);
    if (ahead == 0) {
      i = (i / 64 + 1) * 64;
      continue;
    }
    i += static_cast<size_t>(std::countr_zero(ahead));
    if (i >= n) break;
    Component* c = mComponents[i];
    if (c->mStarted && c->mHooksEnabled) c->Update();  // also when moved to another scene meanwhile
    ++i;
  }

  RunSystems(Phase::AfterUpdate, deltaTime);
  RunSystems(Phase::Routines, deltaTime);
  RunSystems(Phase::FrameEnd, deltaTime);

  if (!mDestroyQueue.empty()) {
    std::vector<WeakRef<GameObject>> doomed;
    doomed.swap(mDestroyQueue);
    // An entry may have gone with an earlier one's subtree, or in a disable hook.
    for (auto& ref : doomed) {
      // Deactivating first lets the disable hooks run while the subtree is still attached. The
      // reference is looked up again because a hook may have deleted the object.
      if (GameObject* obj = ref.get()) obj->SetActive(false);
      if (GameObject* obj = ref.get()) obj->DetachFromParent();  // the returned owner deletes the subtree
    }
  }
  // Compacting shifts indices, so it waits until the loops are done and then rebuilds each index
  // and update bit. For 129 components (129 + 63) / 64 gives 3 words.
  if (mHasHoles) {
    std::erase(mComponents, nullptr);
    mUpdating.assign((mComponents.size() + 63) / 64, 0);
    for (size_t i = 0; i < mComponents.size(); ++i) {
      mComponents[i]->mSceneIndex = i;
      SyncUpdating(mComponents[i]);
    }
    mHasHoles = false;
  }
  // Restores the scene that was current before, so one scene can be stepped from within another.
  sCurrent = previous ? previous : this;
}

}  // namespace sl
