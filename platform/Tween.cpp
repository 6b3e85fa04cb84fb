/*
 * Runs animations and delayed calls as records in a TweenSystem that belongs to one scene and
 * ticks in its AfterUpdate phase. The Tween makers fill a record and return a handle holding a
 * weak system pointer, a slot and a generation; calls on the handle look the record up again and
 * do nothing once the tween has ended. A tick advances each due record, applies its eased value,
 * finishes it at its end, and then recycles the dead ones. Callbacks may make or kill tweens in
 * the middle of this, which is why recycling waits until the loop is over.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace sl {

// The tweens of one scene, in the order they were made. Records are reused:
// a finished record keeps its slot (and its callbacks, which may still be
// running) until the end of the next tick, then goes to the free list.
class TweenSystem : public IFrameSystem {
 public:
  enum class Kind { Move, MoveY, LocalMove, LocalMoveY, Scale, Value, Call };

  explicit TweenSystem(Scene& scene) : mScene(scene) { mScene.AddSystem(Scene::Phase::AfterUpdate, this); }
  // The scene keeps a plain pointer to this system, so it has to be withdrawn here.
  ~TweenSystem() override { mScene.RemoveSystem(this); }

  static std::shared_ptr<TweenSystem> Of(Scene* scene) {
    if (!scene) scene = Scene::Current();
    if (!scene) return nullptr;
    return scene->Service<TweenSystem>();
  }
  // Unlike Of, this does not create the system, so counting or killing tweens in a scene that has
  // none costs nothing.
  static TweenSystem* Existing(const Scene* scene) {
    if (!scene) scene = Scene::Current();
    return scene ? scene->FindService<TweenSystem>() : nullptr;
  }

  // A new running tween in `scene` (else the current one).
  static Tween Make(Scene* scene, Kind kind, GameObject* obj, float duration, Vector3 from, Vector3 to,
                    std::function<void(float)> setter = nullptr, std::function<void()> action = nullptr) {
    auto system = Of(scene);
    if (!system) {
      Debug::Log("Tween ignored: there is no scene to run it");
      // The empty handle has no system to lock, so chained calls such as SetEase or OnComplete do
      // nothing on it.
      return {};
    }
    Tween handle;
    handle.mSystem = system;
    handle.mSlot = system->Allocate(kind, obj, duration);
    Record& r = system->mRecords[handle.mSlot];
    handle.mGeneration = r.generation;
    r.from = from;
    r.to = to;
    r.setter = std::move(setter);
    r.action = std::move(action);
    return handle;
  }

  struct Record {
    Kind kind = Kind::Call;
    GameObject* obj = nullptr;
    const void* target = nullptr;
    std::weak_ptr<const void> objAlive;
    std::weak_ptr<const void> targetAlive;
    // Set by SetTarget. Without it, a targetAlive that was not assigned would read as expired, and
    // Gone would end the tween.
    bool watchTarget = false;
    Vector3 from, to;
    std::function<void(float)> setter;
    std::function<void()> action;
    std::function<void()> onComplete;
    double duration = 0;
    double elapsed = 0;
    Ease ease = Tween::kDefaultEase;
    int64_t madeFrame = 0;
    // Goes up whenever the record retires. A handle taken at generation 0 stops matching once the
    // tween ends, even after the slot serves a new tween at generation 1.
    uint32_t generation = 0;
    bool live = false;
  };

  Record* Find(uint32_t slot, uint32_t generation) {
    if (slot >= mRecords.size()) return nullptr;
    Record& r = mRecords[slot];
    return r.live && r.generation == generation ? &r : nullptr;
  }

  void Kill(uint32_t slot, bool complete) {
    Record& r = mRecords[slot];
    if (!r.live) return;
    // Completing jumps to the end value and runs the callbacks. If a watched object is gone, the
    // tween is dropped without either.
    if (complete && !Gone(r)) {
      Apply(slot, 1.0f);
      Finish(slot);
    } else {
      Retire(r);
    }
  }

  int KillWhere(const void* target, bool complete) {
    int killed = 0;
    const size_t n = mOrder.size();  // tweens made by callbacks meanwhile are spared
    // Walks by index because a callback may append to mOrder and move its storage. Slots stay
    // valid during the walk, as only the end of Tick recycles them.
    for (size_t i = 0; i < n; ++i) {
      const uint32_t slot = mOrder[i];
      Record& r = mRecords[slot];
      // A null target matches every live tween. Otherwise either the moved object or the address
      // given to SetTarget is enough.
      if (!r.live || (target && r.obj != target && r.target != target)) continue;
      ++killed;
      Kill(slot, complete);
    }
    return killed;
  }

  int ActiveCount() const {
    int count = 0;
    for (uint32_t slot : mOrder) count += mRecords[slot].live ? 1 : 0;
    return count;
  }

  void Tick(float deltaTime) override {
    const int64_t frame = mScene.frameCount();
    const size_t n = mOrder.size();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t slot = mOrder[i];
      Record& r = mRecords[slot];
      // A tween made while the frame count is 10 is passed over by the tick of frame 10 and first
      // advances in frame 11, so it is not charged for time before it existed.
      if (!r.live || r.madeFrame >= frame) continue;
      if (!mPaused.empty() && IsPaused(r.target)) continue;
      if (Gone(r)) {
        Retire(r);
        continue;
      }
      r.elapsed += deltaTime;
      // Summed frame times can land a hair short of the duration; the tolerance avoids an extra
      // frame for that. A zero duration is done at once, so the division below is not reached with
      // it.
      const bool done = r.elapsed + Tween::kTimeTolerance >= r.duration;
      Apply(slot, done ? 1.0f : Tween::Evaluate(r.ease, static_cast<float>(r.elapsed / r.duration)));
      if (done) Finish(slot);  // Apply may have killed it; Finish checks
    }
    // Second pass: closes the gaps in mOrder while keeping creation order, and covers tweens made
    // during the loop above. Callbacks are released here because the loop that might have been
    // running them is over.
    size_t kept = 0;
    for (size_t i = 0; i < mOrder.size(); ++i) {
      Record& r = mRecords[mOrder[i]];
      if (r.live) {
        mOrder[kept++] = mOrder[i];
      } else {
        r.setter = nullptr;
        r.action = nullptr;
        r.onComplete = nullptr;
        mFree.push_back(mOrder[i]);
      }
    }
    mOrder.resize(kept);
  }

  void Pause(const void* target, bool paused) {
    auto at = std::find(mPaused.begin(), mPaused.end(), target);
    // A target is listed once however often it is paused, so a single unpause releases it.
    if (paused && at == mPaused.end()) mPaused.push_back(target);
    if (!paused && at != mPaused.end()) mPaused.erase(at);
  }
  bool IsPaused(const void* target) const {
    return target && std::find(mPaused.begin(), mPaused.end(), target) != mPaused.end();
  }

 private:
  uint32_t Allocate(Kind kind, GameObject* obj, float duration) {
    uint32_t slot;
    if (!mFree.empty()) {
      slot = mFree.back();
      mFree.pop_back();
    } else {
      slot = static_cast<uint32_t>(mRecords.size());
      mRecords.emplace_back();
    }
    // Every field a new tween relies on is reset here, set by Make or cleared by Tick, except the
    // generation: resetting that would let old handles match again.
    Record& r = mRecords[slot];
    r.kind = kind;
    r.obj = obj;
    // The moved object is the target until SetTarget names another.
    r.target = obj;
    r.objAlive = obj ? obj->lifetime() : std::weak_ptr<const void>{};
    r.targetAlive.reset();
    r.watchTarget = false;
    // A negative duration becomes 0, so the tween ends on the first tick that advances it.
    r.duration = std::max(0.0f, duration);
    r.elapsed = 0;
    r.ease = Tween::kDefaultEase;
    r.madeFrame = mScene.frameCount();
    r.live = true;
    mOrder.push_back(slot);
    return slot;
  }

  static bool Gone(const Record& r) {
    return (r.obj && r.objAlive.expired()) || (r.watchTarget && r.targetAlive.expired());
  }

  void Apply(uint32_t slot, float e) {
    Record& r = mRecords[slot];
    // With duration 2 and elapsed 0.5, t is 0.25; InQuad makes e 0.0625, so a move from 0 to 16
    // stands at 1. The Back eases take e outside 0 to 1, and the value then overshoots its ends.
    const Vector3 v = r.from + (r.to - r.from) * e;
    switch (r.kind) {
      case Kind::Move: r.obj->SetPosition(v); break;
      case Kind::LocalMove: r.obj->SetLocalPosition(v); break;
      case Kind::Scale: r.obj->SetLocalScale(v); break;
      case Kind::MoveY: {
        // The position is read afresh and only y replaced, so other code or another tween can
        // drive x and z meanwhile.
        Vector3 p = r.obj->position();
        p.y = v.y;
        r.obj->SetPosition(p);
        break;
      }
      case Kind::LocalMoveY: {
        Vector3 p = r.obj->localPosition();
        p.y = v.y;
        r.obj->SetLocalPosition(p);
        break;
      }
      case Kind::Value: r.setter(v.x); break;  // may make or kill tweens
      case Kind::Call: break;
    }
  }

  // Ends a tween that reached its end and runs its callbacks.
  void Finish(uint32_t slot) {
    Record& r = mRecords[slot];
    if (!r.live) return;
    // The callbacks are taken out and the record retired before they run, so a callback that
    // completes all tweens finds this one dead and cannot finish it twice.
    std::function<void()> action = std::move(r.action);
    std::function<void()> onComplete = std::move(r.onComplete);
    Retire(r);
    if (action) action();
    if (onComplete) onComplete();
  }

  // Callbacks stay until the record is recycled: one of them may be running.
  static void Retire(Record& r) {
    r.live = false;
    ++r.generation;
    r.obj = nullptr;
    r.target = nullptr;
  }

  Scene& mScene;
  std::deque<Record> mRecords;  // stable: a setter may make tweens while it runs
  std::vector<uint32_t> mOrder;
  std::vector<uint32_t> mFree;
  std::vector<const void*> mPaused;  // targets whose tweens hold still
};

namespace {

// Four parabolas of equal steepness, each shifted so that its lowest point lies in the middle of
// its stretch. The first reaches 1 at t = 1/2.75; the second dips to 0.75 at 1.5/2.75; the last
// ends at 0.015625 + 0.984375 = 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
  if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
  return t -= 2.625f / d, n * t * t + 0.984375f;
}

}  // namespace

float Tween::Evaluate(Ease ease, float t) {
  // Only the input is clamped; results may leave 0 to 1. InBack at 0.5 gives about -0.088, a short
  // pull backwards before the move.
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    // Each half plays a full bounce at double speed and half height. At t = 0.25, OutBounce(0.5)
    // is 0.765625, which gives about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;
}

Tween Tween::Move(GameObject& obj, Vector3 to, float duration) {
  // The start is read at this call, not at the first tick, so moving the object in between does
  // not change the path.
  return TweenSystem::Make(obj.scene(), TweenSystem::Kind::Move, &obj, duration, obj.position(), to);
}

Tween Tween::MoveY(GameObject& obj, float to, float duration) {
  // The zeros for x and z are fillers; Apply uses only y for this kind.
  return TweenSystem::Make(obj.scene(), TweenSystem::Kind::MoveY, &obj, duration, obj.position(), {0, to, 0});
}

Tween Tween::LocalMove(GameObject& obj, Vector3 to, float duration) {
  return TweenSystem::Make(obj.scene(), TweenSystem::Kind::LocalMove, &obj, duration, obj.localPosition(), to);
}

Tween Tween::LocalMoveY(GameObject& obj, float to, float duration) {
  return TweenSystem::Make(obj.scene(), TweenSystem::Kind::LocalMoveY, &obj, duration, obj.localPosition(),
                           {0, to, 0});
}

Tween Tween::Scale(GameObject& obj, Vector3 to, float duration) {
  return TweenSystem::Make(obj.scene(), TweenSystem::Kind::Scale, &obj, duration, obj.localScale(), to);
}

Tween Tween::To(std::function<void(float)> setter, float from, float to, float duration) {
  // With no object to watch, this runs in the current scene and goes on after anything its setter
  // captured is destroyed, unless SetTarget ties it to an object.
  return TweenSystem::Make(nullptr, TweenSystem::Kind::Value, nullptr, duration, {from, 0, 0}, {to, 0, 0},
                           std::move(setter));
}

Tween Tween::DelayedCall(float delay, std::function<void()> callback) {
  // The delay is the record's duration. Nothing is applied along the way, and Finish runs the
  // callback; a plain kill drops it, while a completing kill runs it early.
  return TweenSystem::Make(nullptr, TweenSystem::Kind::Call, nullptr, delay, {}, {}, nullptr, std::move(callback));
}

int Tween::Kill(const GameObject& target, bool complete) {
  auto* system = TweenSystem::Existing(target.scene());
  return system ? system->KillWhere(&target, complete) : 0;
}

int Tween::Kill(const Component& target, bool complete) {
  auto* system = TweenSystem::Existing(target.gameObject().scene());
  return system ? system->KillWhere(&target, complete) : 0;
}

void Tween::Pause(const Component& target, bool paused) {
  // Uses Of, so a pause made before the scene's first tween is remembered and holds for tweens
  // given this target later.
  if (auto system = TweenSystem::Of(target.gameObject().scene())) system->Pause(&target, paused);
}

bool Tween::Paused(const Component& target) {
  auto* system = TweenSystem::Existing(target.gameObject().scene());
  return system && system->IsPaused(&target);
}

int Tween::KillAll(bool complete) {
  auto* system = TweenSystem::Existing(nullptr);
  return system ? system->KillWhere(nullptr, complete) : 0;
}

int Tween::ActiveCount() {
  auto* system = TweenSystem::Existing(nullptr);
  return system ? system->ActiveCount() : 0;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto system = mSystem.lock())
    if (auto* r = system->Find(mSlot, mGeneration)) r->ease = ease;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  // Replaces an earlier callback. One set after the tween has ended is dropped without being run.
  if (auto system = mSystem.lock())
    if (auto* r = system->Find(mSlot, mGeneration)) r->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetTarget(const GameObject& target) {
  if (auto system = mSystem.lock())
    if (auto* r = system->Find(mSlot, mGeneration)) {
      // The moved object stays in r->obj, so killing by that object still works, and the tween
      // ends when either of the two is gone.
      r->target = &target;
      r->targetAlive = target.lifetime();
      r->watchTarget = true;
    }
  return *this;
}

Tween& Tween::SetTarget(const Component& target) {
  if (auto system = mSystem.lock())
    if (auto* r = system->Find(mSlot, mGeneration)) {
      r->target = &target;
      // Lifetime is watched on the component's game object, while Kill and Pause match the
      // component's own address.
      r->targetAlive = target.gameObject().lifetime();
      r->watchTarget = true;
    }
  return *this;
}

bool Tween::IsActive() const {
  auto system = mSystem.lock();
  return system && system->Find(mSlot, mGeneration);
}

void Tween::Kill(bool complete) const {
  // The locked pointer keeps the system alive while a completing kill runs callbacks.
  if (auto system = mSystem.lock())
    if (system->Find(mSlot, mGeneration)) system->Kill(mSlot, complete);
}

}  // namespace sl
