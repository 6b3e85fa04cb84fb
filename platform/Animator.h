// Plays an AnimatorController on its object: holds the parameter values the
// game sets (triggers, integers, bools, floats), the state being played and
// its time, follows transitions, and raises the clip's animation events to
// the components registered for them (usually on the same object or its
// children), so game code can react at a clip's hit moment. A front end asks
// which state and clip play and how far; there is no pose here.
//
// Once a frame, in the scene's Phase::AfterUpdate (after the components'
// Update, so parameters set there count in the same frame), the current
// state's time advances by the frame time, the events passed on the way are
// raised (once per loop, in time order), and then the first transition
// whose conditions hold fires: from any state first, then from the current
// state, in declared order; the triggers it tested are consumed. The new
// state starts at time 0; its time counts from the next frame, so an event
// at clip time t fires in the first frame in which t seconds of frame time
// have passed since the state was entered (events at 0 fire in the frame
// after). Transitions switch at once (no blending).
//
// Rebind() returns to the default state with the default parameter values;
// re-enabling the animator does the same, like the engine's animator, so a
// pooled object taken again starts from its default look.
//
// Without a controller, parameters are made on first use (tests and game
// objects whose clips live elsewhere); with one, unknown names and type
// mismatches are logged and ignored.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnimatorController.h"
#include "platform/Component.h"
#include "platform/GameObject.h"

namespace sl {

class Animator : public Component {
 public:
  using EventHandler = std::function<void(const AnimationEvent&)>;

  Animator() = default;
  ~Animator() override;

  // Installs a resolved controller and rebinds.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return mController.get(); }

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  // A bool's value, or whether a trigger is set.
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;

  // Back to the default state at time 0 and the default parameter values.
  void Rebind();
  // Jumps to a state, at a normalised time of its clip.
  void Play(std::string_view stateName, float normalizedTime = 0);

  // What plays now; nullptr or empty without a controller.
  const AnimatorState* currentState() const;
  const AnimationClip* currentClip() const;
  const std::string& currentStateName() const;
  bool IsInState(std::string_view stateName) const { return currentStateName() == stateName; }
  // Time in the state over its clip's length: 0 at entry, 1 at the clip's
  // end, growing past 1 (whole loops in the integer part). Without a clip, seconds.
  float normalizedTime() const;
  // Seconds into the clip as shown now: wrapped for a loop, held at the end otherwise.
  float clipTime() const;

  // Playback rate of every state (1 normal, 0 paused).
  float speed() const { return mSpeed; }
  void SetSpeed(float speed) { mSpeed = speed < 0 ? 0 : speed; }

  // `receiver`'s `method` is called for every event named `functionName`
  // while the receiver's object is active; it ends with the receiver's object.
  void AddEventReceiver(std::string functionName, Component& receiver, EventHandler method);
  void AddEventReceiver(std::string functionName, Component& receiver, std::function<void()> method);
  void RemoveEventReceivers(const Component& receiver);

  // Advances by `deltaTime` seconds; the scene calls it once a frame.
  void Advance(float deltaTime);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Param {
    std::string name;
    AnimatorParameterType type;
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Receiver {
    std::string functionName;
    WeakRef<Component> receiver;
    EventHandler method;
    bool removed = false;
  };

  Param* FindParam(std::string_view name, AnimatorParameterType type, bool create);
  const Param* FindParam(std::string_view name) const;
  void Enter(int state);
  bool RaiseEvents(const AnimationClip& clip, double from, double to, uint64_t epoch);
  void Raise(const AnimationEvent& e);
  void EvaluateTransitions();
  bool Holds(const AnimatorTransition& t) const;
  void Complain(const std::string& what) const;

  std::shared_ptr<const AnimatorController> mController;
  // The controller an advance runs on, kept alive when a handler installs another.
  std::shared_ptr<const AnimatorController> mAdvancedController;
  std::vector<Param> mParams;
  std::deque<Receiver> mReceivers;  // stable while a handler adds receivers
  std::vector<std::string> mUnheard;  // events already reported as having no receiver
  int mState = -1;
  double mTime = 0;
  bool mFreshState = true;  // events at time 0 are still due
  uint64_t mEpoch = 0;  // changes whenever the state is (re)entered
  float mSpeed = 1;
  int mRaising = 0;
  bool mAdvancing = false;
  // No transition can fire until a parameter, the state or the controller
  // changes: the last test found none and none waits for an exit time.
  bool mSettled = false;
  bool mHasExitTimes = false;
  bool mWasDisabled = false;
  bool mRegistered = false;
};

}  // namespace sl
