// The running scene: the object hierarchy, the component lifecycle and the
// frame. One frame runs, in order: frame-start systems (input snapshot),
// pending Start hooks, Update of every active and enabled component, then
// the frame systems (tweens and delayed calls, timed routines), then
// frame-end work (destroyed objects are removed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/GameObject.h"

namespace sl {

// Something the scene ticks once a frame outside the component updates.
class IFrameSystem {
 public:
  virtual ~IFrameSystem() = default;
  virtual void Tick(float deltaTime) = 0;
};

// Told when a component of the scene stops being active and enabled.
class IComponentObserver {
 public:
  virtual ~IComponentObserver() = default;
  // After the component's OnDisable hook ran.
  virtual void OnComponentDisabled(Component& component) = 0;
};

class Scene {
 public:
  // Order in which frame systems run within a frame.
  enum class Phase { FrameStart, AfterUpdate, Routines, FrameEnd };

  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene that Instantiate, Find and the static engine services use.
  static Scene* Current() { return sCurrent; }
  void MakeCurrent() { sCurrent = this; }

  // Invisible root; top-level objects are its children.
  GameObject& root() { return *mRoot; }
  // Creates a top-level object.
  GameObject& CreateObject(std::string name) { return mRoot->AddChild(std::move(name)); }
  // Finds an object by its path from the root ("UIRoot/Hud/BtnShop").
  GameObject* Find(std::string_view path) const { return mRoot->Find(path); }

  // Runs Awake for every active component built so far, then OnEnable,
  // and queues their Start hooks for the first frame. Components added
  // after this are woken as soon as they are attached (or, inside a
  // build, when the build ends).
  void Load();
  bool loaded() const { return mLoaded; }

  // Builds a template under `parent`; the new tree is woken as a whole,
  // after the factory returns.
  GameObject& Instantiate(const Template& factory, GameObject& parent);
  // Brackets for building several objects that must wake together.
  void BeginBuild() { ++mBuildDepth; }
  void EndBuild();

  // Removes an object and its subtree at the end of the frame.
  void Destroy(GameObject* obj);

  // Advances one frame by `deltaTime` seconds.
  void Step(float deltaTime);

  // Frame systems of one phase run in the order they were added. One added
  // while its phase runs starts with the next frame; one removed is not
  // ticked again.
  void AddSystem(Phase phase, IFrameSystem* system);
  void RemoveSystem(IFrameSystem* system);

  void AddComponentObserver(IComponentObserver* observer);
  void RemoveComponentObserver(IComponentObserver* observer);

  // A facility that lives as long as the scene (tweens, routines, pointer
  // input, animators): made as T(scene) on first use, destroyed after the
  // object tree, so components may still reach it while they are destroyed.
  template <class T>
  std::shared_ptr<T> Service() {
    const size_t slot = ServiceSlot<T>();
    if (slot < mServices.size() && mServices[slot]) return std::static_pointer_cast<T>(mServices[slot]);
    auto made = std::make_shared<T>(*this);  // may create other services
    if (slot >= mServices.size()) mServices.resize(slot + 1);
    mServices[slot] = made;
    return made;
  }
  // The facility if it was made already, else nullptr.
  template <class T>
  T* FindService() const {
    const size_t slot = ServiceSlot<T>();
    return slot < mServices.size() ? static_cast<T*>(mServices[slot].get()) : nullptr;
  }

  // Frame clock.
  float deltaTime() const { return mDeltaTime; }
  double time() const { return mTime; }
  int64_t frameCount() const { return mFrameCount; }

 private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  void Unregister(Component* c);
  // Lifecycle of one component after its activity may have changed.
  void Refresh(Component* c);
  void FlushPendingWake();
  // Brings c's entry of mUpdating in line with its flags.
  void SyncUpdating(const Component* c);
  void RunSystems(Phase phase, float dt);
  bool building() const { return mBuildDepth > 0 || !mLoaded; }
  static size_t NextServiceSlot();
  template <class T>
  static size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
  }

  static Scene* sCurrent;
  std::unique_ptr<GameObject> mRoot;
  std::vector<Component*> mComponents;  // update order; null slots are compacted
  // One bit per component, by the same index: set for one that is started,
  // active and enabled and has an Update of its own, so a frame only calls those.
  std::vector<uint64_t> mUpdating;
  void SetUpdating(size_t i, bool on) {
    const uint64_t bit = uint64_t{1} << (i % 64);
    mUpdating[i / 64] = on ? mUpdating[i / 64] | bit : mUpdating[i / 64] & ~bit;
  }
  std::vector<Component*> mStartQueue;
  std::vector<Component*> mPendingWake;
  std::vector<WeakRef<GameObject>> mDestroyQueue;
  std::vector<std::pair<Phase, IFrameSystem*>> mSystems;
  std::vector<IFrameSystem*> mRunList;  // the systems of the running phase
  std::vector<IComponentObserver*> mObservers;
  std::vector<std::shared_ptr<void>> mServices;
  bool mLoaded = false;
  int mBuildDepth = 0;
  bool mHasHoles = false;
  float mDeltaTime = 0;
  double mTime = 0;
  int64_t mFrameCount = 0;
};

// Frame clock of the current scene, as game code reads it.
struct Time {
  static float deltaTime() { return Scene::Current() ? Scene::Current()->deltaTime() : 0.0f; }
  static double time() { return Scene::Current() ? Scene::Current()->time() : 0.0; }
  static int64_t frameCount() { return Scene::Current() ? Scene::Current()->frameCount() : 0; }
};

}  // namespace sl
