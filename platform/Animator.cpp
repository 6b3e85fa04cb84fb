/*
 * Plays animation clips through a state machine. Once a frame the scene's AnimatorSystem advances
 * each enabled animator: Advance moves the state's time, raises the clip events that the step
 * passed, and then takes at most one transition. Parameter setters only store values and clear
 * mSettled, so their effect shows at the next evaluation. State changes go through Enter, whose
 * mEpoch count tells a running advance that an event handler has switched states.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/Debug.h"
#include "platform/Scene.h"

namespace sl {

// Advances the enabled animators of a scene once a frame, in enable order.
class AnimatorSystem : public IFrameSystem {
 public:
  explicit AnimatorSystem(Scene& scene) : mScene(scene) { mScene.AddSystem(Scene::Phase::AfterUpdate, this); }
  ~AnimatorSystem() override { mScene.RemoveSystem(this); }

  void Add(Animator& a) { mAnimators.push_back(&a); }
  // Tick walks the list by index, so erasing during a tick would shift the entries and skip an
  // animator. The slot is emptied instead.
  void Remove(Animator& a) {
    auto it = std::find(mAnimators.begin(), mAnimators.end(), &a);
    if (it == mAnimators.end()) return;
    if (mTicking)
      *it = nullptr;  // an event handler disabled it; compacted after the tick
    else
      mAnimators.erase(it);
  }

  void Tick(float deltaTime) override {
    mTicking = true;
    const size_t n = mAnimators.size();  // enabled during the tick: from the next frame
    for (size_t i = 0; i < n; ++i)
      if (Animator* a = mAnimators[i]) a->Advance(deltaTime);
    mTicking = false;
    std::erase(mAnimators, nullptr);
  }

 private:
  Scene& mScene;
  std::vector<Animator*> mAnimators;
  bool mTicking = false;
};

namespace {

// Clip times within this of an event count as reaching it, so sums of frame
// times that fall a rounding error short still raise it in that frame.
constexpr double kEventTolerance = 1e-5;
// At most this many loops of a clip raise events in one advance.
constexpr double kMaxLoopsPerAdvance = 64;

const char* TypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

// currentStateName returns a reference, so the empty name needs a string that outlives the call.
const std::string kNoName;

}  // namespace

Animator::~Animator() {
  // A scene being torn down runs no disable hooks.
  if (mRegistered) OnDisable();
}

void Animator::OnEnable() {
  if (Scene* scene = gameObject().scene()) {
    scene->Service<AnimatorSystem>()->Add(*this);
    mRegistered = true;
  }
  // Enabling again after a disable restarts at the default state with default parameters. The
  // first enable leaves alone whatever was set before it.
  if (mWasDisabled) Rebind();
  mWasDisabled = false;
}

void Animator::OnDisable() {
  Scene* scene = gameObject().scene();
  if (auto* system = mRegistered && scene ? scene->FindService<AnimatorSystem>() : nullptr) system->Remove(*this);
  mRegistered = false;
  mWasDisabled = true;
}

// Installs a controller and restarts from its default state. An unresolved one is refused and the
// current one stays. Null clears the parameters and leaves no state, so Advance does nothing.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  if (controller && !controller->resolved()) {
    Complain("the controller was not resolved");
    return;
  }
  // Must come before mController is overwritten: the running advance still reads clips of the old
  // controller. Only the first replacement is kept, since that is the one in use.
  if (mAdvancing && !mAdvancedController) mAdvancedController = mController;
  mController = std::move(controller);
  mParams.clear();
  mUnheard.clear();
  mHasExitTimes = false;
  if (mController) {
    // Same order as the controller's list, because Rebind and the transition conditions find
    // parameters by index.
    for (const AnimatorParameter& p : mController->parameters) mParams.push_back({p.name, p.type});
    for (const AnimatorTransition& t : mController->transitions) mHasExitTimes |= t.exitTime.has_value();
  }
  Rebind();
}

void Animator::Rebind() {
  for (size_t i = 0; i < mParams.size(); ++i) {
    Param& p = mParams[i];
    const AnimatorParameter* d = mController ? &mController->parameters[i] : nullptr;
    p.f = d ? d->defaultFloat : 0;
    p.i = d ? d->defaultInt : 0;
    p.b = d ? d->defaultBool : false;
  }
  Enter(mController ? mController->defaultStateIndex() : -1);
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
  const int state = mController ? mController->FindState(stateName) : -1;
  if (state < 0) {
    Complain("no state '" + std::string(stateName) + "'");
    return;
  }
  Enter(state);
  const AnimationClip* clip = currentClip();
  // Negative positions count as 0, and a state without a clip counts as one second long. Position
  // 0.5 in a 2 second clip gives a time of 1.
  mTime = std::max(0.0f, normalizedTime) * (clip ? clip->length : 1.0f);
  // Overrides what Enter set: events at time 0 are raised only when playback starts there, and a
  // later start skips the events up to its position.
  mFreshState = mTime == 0;
}

void Animator::Enter(int state) {
  mSettled = false;
  mState = state;
  mTime = 0;
  mFreshState = true;
  // Counts up even when the same state is entered again, so a restart is noticed as well.
  ++mEpoch;
}

const AnimatorState* Animator::currentState() const {
  return mController && mState >= 0 ? &mController->states[static_cast<size_t>(mState)] : nullptr;
}

const AnimationClip* Animator::currentClip() const {
  const AnimatorState* s = currentState();
  return s && s->clipIndex >= 0 ? &mController->clips[static_cast<size_t>(s->clipIndex)] : nullptr;
}

const std::string& Animator::currentStateName() const {
  const AnimatorState* s = currentState();
  return s ? s->name : kNoName;
}

// Does not wrap for loops: 5 seconds into a 2 second clip gives 2.5. Without a clip the result is
// the plain running time.
float Animator::normalizedTime() const {
  const AnimationClip* clip = currentClip();
  return static_cast<float>(clip ? mTime / clip->length : mTime);
}

// Position inside the clip: at 5 seconds, a looping 2 second clip gives 1, and one that does not
// loop stays at its end, 2.
float Animator::clipTime() const {
  const AnimationClip* clip = currentClip();
  if (!clip) return static_cast<float>(mTime);
  return static_cast<float>(clip->loop ? std::fmod(mTime, static_cast<double>(clip->length))
                                       : std::min(mTime, static_cast<double>(clip->length)));
}

// ---- parameters

void Animator::Complain(const std::string& what) const {
  Debug::Log("Animator on " + (gameObject().parent() ? gameObject().path() : gameObject().name()) + ": " + what);
}

const Animator::Param* Animator::FindParam(std::string_view name) const {
  for (const Param& p : mParams)
    if (p.name == name) return &p;
  return nullptr;
}

// Lookup for the setters. Without a controller a missing parameter is created with the requested
// type; with one, an unknown name is reported. A type mismatch is reported too, and in both cases
// the null result makes the setter do nothing.
Animator::Param* Animator::FindParam(std::string_view name, AnimatorParameterType type, bool create) {
  mSettled = false;  // the caller is about to change a value
  auto* p = const_cast<Param*>(static_cast<const Animator*>(this)->FindParam(name));
  if (!p && !mController && create) p = &mParams.emplace_back(Param{std::string(name), type});
  if (!p) {
    if (mController) Complain("no parameter '" + std::string(name) + "'");
    return nullptr;
  }
  if (p->type != type) {
    Complain("parameter '" + p->name + "' is a " + TypeName(p->type) + ", not a " + TypeName(type));
    return nullptr;
  }
  return p;
}

void Animator::SetTrigger(std::string_view name) {
  // Stays set until a transition that tests it is taken, or until ResetTrigger or Rebind clears
  // it.
  if (Param* p = FindParam(name, AnimatorParameterType::Trigger, true)) p->b = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindParam(name, AnimatorParameterType::Trigger, true)) p->b = false;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Param* p = FindParam(name, AnimatorParameterType::Int, true)) p->i = value;
}

// Like the other getters, returns a zero value without a complaint when the name is unknown or the
// type differs.
int Animator::GetInteger(std::string_view name) const {
  const Param* p = FindParam(name);
  return p && p->type == AnimatorParameterType::Int ? p->i : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Param* p = FindParam(name, AnimatorParameterType::Bool, true)) p->b = value;
}

bool Animator::GetBool(std::string_view name) const {
  const Param* p = FindParam(name);
  return p && (p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger) && p->b;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Param* p = FindParam(name, AnimatorParameterType::Float, true)) p->f = value;
}

float Animator::GetFloat(std::string_view name) const {
  const Param* p = FindParam(name);
  return p && p->type == AnimatorParameterType::Float ? p->f : 0.0f;
}

// ---- events

void Animator::AddEventReceiver(std::string functionName, Component& receiver, EventHandler method) {
  // Held weakly, so a receiver may be destroyed without being removed first; Raise then drops its
  // entry.
  mReceivers.push_back({std::move(functionName), WeakRef<Component>(&receiver), std::move(method)});
}

void Animator::AddEventReceiver(std::string functionName, Component& receiver, std::function<void()> method) {
  AddEventReceiver(std::move(functionName), receiver,
                   EventHandler([m = std::move(method)](const AnimationEvent&) { m(); }));
}

void Animator::RemoveEventReceivers(const Component& receiver) {
  for (Receiver& r : mReceivers)
    if (r.receiver.get() == &receiver) r.removed = true;
  // While an event is being raised the entries are only marked, because Raise is still walking the
  // list by index.
  if (mRaising == 0) std::erase_if(mReceivers, [](const Receiver& r) { return r.removed; });
}

void Animator::Raise(const AnimationEvent& e) {
  bool heard = false;
  ++mRaising;
  const size_t n = mReceivers.size();  // added by a handler: from the next event on
  for (size_t i = 0; i < n; ++i) {
    Receiver& r = mReceivers[i];
    if (r.removed || r.functionName != e.functionName) continue;
    Component* c = r.receiver.get();
    if (!c) {
      r.removed = true;
      continue;
    }
    heard = true;
    // An inactive receiver is not called but still counts as having heard the event, so no
    // complaint follows.
    if (c->gameObject().activeInHierarchy()) r.method(e);
  }
  --mRaising;
  if (mRaising == 0) std::erase_if(mReceivers, [](const Receiver& r) { return r.removed; });
  // Each unheard name is reported once per installed controller, not on every loop of the clip.
  if (!heard && std::find(mUnheard.begin(), mUnheard.end(), e.functionName) == mUnheard.end()) {
    mUnheard.push_back(e.functionName);
    Complain("animation event '" + e.functionName + "' has no receiver");
  }
}

// Raises the events with clip times in (from, to] of the state's running
// time, for every loop of the clip that the interval covers.
bool Animator::RaiseEvents(const AnimationClip& clip, double from, double to, uint64_t epoch) {
  if (clip.events.empty() || to <= from) return true;
  const bool wasPlaying = isActiveAndEnabled();
  const double length = clip.length;
  double first = 0, last = 0;
  // A clip that does not loop keeps first and last at 0 and is scanned once.
  if (clip.loop) {
    // For a 2 second clip and a step from 1.5 to 4.5, loops 0 to 2 are scanned, and an event at
    // 0.5 is raised for 2.5 and 4.5. The lower bound of 0 covers the start value -1 of a fresh
    // state. After a very long step the oldest loops are dropped.
    first = std::max(0.0, std::floor((from + kEventTolerance) / length));
    last = std::floor((to + kEventTolerance) / length);
    first = std::max(first, last - kMaxLoopsPerAdvance);
  }
  for (double k = first; k <= last; ++k)
    for (const AnimationEvent& e : clip.events) {
      // The tolerance shifts the event time against both ends of the interval, so an event raised
      // slightly early is not raised again by the next step.
      const double t = k * length + e.time - kEventTolerance;
      if (t <= from || t > to) continue;
      Raise(e);
      // A handler changed the state, or switched the animator off.
      if (mEpoch != epoch || !mController || (wasPlaying && !isActiveAndEnabled())) return false;
    }
  return true;
}

// ---- playback

bool Animator::Holds(const AnimatorTransition& t) const {
  // A transition from any state would otherwise keep re-entering its own target for as long as its
  // conditions hold.
  if (t.fromIndex < 0 && t.toIndex == mState && !t.canTransitionToSelf) return false;
  // Normalized time does not wrap, so an exit time once passed stays passed in later loops. The
  // small margin absorbs rounding.
  if (t.exitTime && normalizedTime() + 1e-6f < *t.exitTime) return false;
  // All conditions must hold, and an empty list holds at once. Greater and Less compare integers
  // as floats, while Equals and NotEqual round the threshold to a whole number.
  for (const AnimatorCondition& c : t.conditions) {
    const Param& p = mParams[static_cast<size_t>(c.parameterIndex)];
    const float v = p.type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = p.b; break;
      case AnimatorConditionMode::IfNot: ok = !p.b; break;
      case AnimatorConditionMode::Equals: ok = p.i == static_cast<int>(std::lround(c.threshold)); break;
      case AnimatorConditionMode::NotEqual: ok = p.i != static_cast<int>(std::lround(c.threshold)); break;
      case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
      case AnimatorConditionMode::Less: ok = v < c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::EvaluateTransitions() {
  const AnimatorTransition* chosen = nullptr;
  // Transitions from any state go before those of the current state, and within each group the
  // first match in the controller's order wins.
  for (const AnimatorTransition& t : mController->transitions)
    if (t.fromIndex < 0 && Holds(t)) {
      chosen = &t;
      break;
    }
  if (!chosen)
    for (const AnimatorTransition& t : mController->transitions)
      if (t.fromIndex == mState && Holds(t)) {
        chosen = &t;
        break;
      }
  if (!chosen) {
    // With no exit times the outcome depends only on parameters and state, so evaluation can pause
    // until a setter or Enter clears the flag. Exit times depend on the running time and need a
    // check every frame.
    mSettled = !mHasExitTimes;
    return;
  }
  for (const AnimatorCondition& c : chosen->conditions) {
    Param& p = mParams[static_cast<size_t>(c.parameterIndex)];
    // Only triggers tested by the chosen transition are used up; others stay set for later.
    if (p.type == AnimatorParameterType::Trigger) p.b = false;
  }
  Enter(chosen->toIndex);
}

void Animator::Advance(float deltaTime) {
  if (!mController || mState < 0) return;
  // A handler may install another controller; SetController then keeps
  // this one alive in mAdvancedController until the advance ends.
  const AnimatorController* controller = mController.get();
  const AnimatorState& state = controller->states[static_cast<size_t>(mState)];
  const uint64_t epoch = mEpoch;
  // Events are raised for times after the start of the step, so a fresh state starts at -1; from
  // 0, an event at time 0 would be missed.
  const double from = mFreshState ? -1.0 : mTime;
  mTime += static_cast<double>(std::max(0.0f, deltaTime)) * state.speed * mSpeed;
  mFreshState = false;
  if (state.clipIndex >= 0 && !controller->clips[static_cast<size_t>(state.clipIndex)].events.empty()) {
    // A handler may advance this animator again. Only the outermost advance may release the kept
    // controller, as the outer ones still read from it.
    const bool nested = mAdvancing;
    mAdvancing = true;
    const bool stayed = RaiseEvents(controller->clips[static_cast<size_t>(state.clipIndex)], from, mTime, epoch);
    mAdvancing = nested;
    if (!nested) mAdvancedController.reset();
    // The state a handler entered waits for the next advance before its time moves or its
    // transitions are tested.
    if (!stayed) return;
  }
  if (!mSettled) EvaluateTransitions();
}

}  // namespace sl
