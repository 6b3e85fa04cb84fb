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
#include <type_traits>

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
  bool mUpdates = true;       // has an Update of its own (see OverridesUpdate)
  size_t mSceneIndex = 0;
};

// Whether T has an Update of its own, so the scene need not call the empty
// one of the base every frame. Tells by the type of &T::Update as seen from a
// class derived from T; an Update it cannot see (private) or a final T
// counts as its own.
template <class T>
struct UpdateProbe : T {
  static constexpr bool kVisible = requires { &UpdateProbe::Update; };
  static constexpr bool kInherited =
      requires { requires std::is_same_v<decltype(&UpdateProbe::Update), void (Component::*)()>; };
};
template <class T>
constexpr bool OverridesUpdate() {
  if constexpr (std::is_final_v<T>)
    return true;
  else
    return !UpdateProbe<T>::kVisible || !UpdateProbe<T>::kInherited;
}

}  // namespace sl
