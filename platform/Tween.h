// Tweens and delayed calls: move an object (world or local position, or
// only its y), scale it, run a value through a setter over time, or call a
// function later. A tween eases from the value its property has when the
// tween is made to the end value, then calls its completion callback:
//
//   sl::Tween::LocalMove(tile, cellPosition, 0.1f).OnComplete([this] { DoMerge(); });
//   sl::Tween::DelayedCall(1.5f, [this] { ... }).SetTarget(*this);
//
// The default ease is OutQuad. Tweens of a scene advance in its
// Phase::AfterUpdate, in the order they were made; tweens that end in the
// same frame complete in that order.
//
// Timing rule: a tween or delayed call of d seconds made in frame N counts
// the frame times of frames N+1, N+2, ... and completes in the first frame in
// which they add up to d, within kTimeTolerance of rounding. At a fixed step
// of 1/60 s a delayed call of 0.1 s made in frame N fires in frame N+6; one of
// 0 fires in frame N+1. Tweens made between frames count from the next frame.
//
// Targets: a tween of an object has that object as its target; any tween can
// be given a target object or component with SetTarget. Killing by target
// stops all its tweens; when a target object is destroyed its tweens stop
// silently. Tweens keep running while their target is inactive; pausing a
// target holds its tweens (also those made while it is paused) where they
// are until it is resumed.
//
// Completion callbacks may make and kill tweens. Tween records are reused, so
// running tweens allocate nothing per frame; storing a callback may allocate
// when the tween is made. A handle stays safe after its tween ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Math.h"

namespace sl {

class Component;
class GameObject;
class Scene;
class TweenSystem;

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

class Tween {
 public:
  static constexpr double kTimeTolerance = 1e-5;
  static constexpr Ease kDefaultEase = Ease::OutQuad;

  // Eased fraction for the linear progress t in [0, 1] (0 at 0, 1 at 1).
  static float Evaluate(Ease ease, float t);

  // Tweens of one object, made in its scene (else the current one).
  static Tween Move(GameObject& obj, Vector3 to, float duration);
  static Tween MoveY(GameObject& obj, float to, float duration);
  static Tween LocalMove(GameObject& obj, Vector3 to, float duration);
  static Tween LocalMoveY(GameObject& obj, float to, float duration);
  static Tween Scale(GameObject& obj, Vector3 to, float duration);  // local scale
  // A value from `from` to `to`, handed to `setter` every frame (current scene).
  static Tween To(std::function<void(float)> setter, float from, float to, float duration);
  // Calls `callback` after `delay` seconds (current scene).
  static Tween DelayedCall(float delay, std::function<void()> callback);

  // Kills every tween of `target` in its scene (else the current one); with
  // `complete` they jump to their end and call their callbacks. Returns how
  // many were killed.
  static int Kill(const GameObject& target, bool complete = false);
  static int Kill(const Component& target, bool complete = false);
  // Holds (true) or resumes (false) every tween of `target`, including tweens
  // given that target later, while the pause lasts.
  static void Pause(const Component& target, bool paused);
  static bool Paused(const Component& target);
  // Kills every tween of the current scene.
  static int KillAll(bool complete = false);
  // Running tweens of the current scene.
  static int ActiveCount();

  // An empty handle: does nothing, never active.
  Tween() = default;

  // Setters for the tween just made; they return the handle for chaining.
  Tween& SetEase(Ease ease);
  Tween& OnComplete(std::function<void()> callback);
  Tween& SetTarget(const GameObject& target);
  Tween& SetTarget(const Component& target);

  // Running: made and neither completed nor killed.
  bool IsActive() const;
  // Stops the tween; with `complete` it first jumps to its end and calls its callback.
  void Kill(bool complete = false) const;
  void Complete() const { Kill(true); }

 private:
  friend class TweenSystem;
  std::weak_ptr<TweenSystem> mSystem;
  uint32_t mSlot = 0;
  uint32_t mGeneration = 0;
};

}  // namespace sl
