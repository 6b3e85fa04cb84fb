// Base of every scene component. The scene calls the hooks:
//   Awake      once, when the component first becomes active in the hierarchy
//              (for a loaded scene: every Awake runs before any Start);
//   OnEnable   each time it becomes active and enabled;
//   Start      once, before its first Update;
//   Update     every frame while active and enabled;
//   OnDisable  each time it stops being active and enabled.
#pragma once

#include <cstddef>
#include <string>

namespace sl {

class GameObject;
class Routine;
class RoutineHandle;
class Scene;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *mGameObject; }
  // Shortcut for the transform of the owning object (the object is its own transform).
  GameObject& transform() const { return *mGameObject; }

  bool enabled() const { return mEnabled; }
  void SetEnabled(bool value);
  // Active in the hierarchy and enabled: receives Update.
  bool isActiveAndEnabled() const;

  // Timed routines run on behalf of this component (see platform/Routine.h).
  // They stop when it is disabled; starting one while it is not active and
  // enabled does nothing and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

 protected:
  Component() = default;
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* mGameObject = nullptr;
  bool mEnabled = true;
  bool mAwoken = false;
  bool mStarted = false;
  bool mStartQueued = false;
  bool mHooksEnabled = false;  // OnEnable ran without a matching OnDisable
  bool mPendingWake = false;  // attached during a build, woken when it ends
  size_t mSceneIndex = 0;
};

}  // namespace sl
