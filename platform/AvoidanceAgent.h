// Local-avoidance movement controller of one walker (a soldier). The game
// gives it a destination with a preferred and a maximum speed, asks it each
// frame for the movement delta, and moves its object itself:
//
//   agent.SetDestination(target.position(), speed, speed + 2);
//   transform().SetPosition(transform().position() + agent.MoveDelta());
//
// The velocities of all agents of a scene are planned together, once a
// frame, by the scene's AvoidanceSystem (see there for the model and the
// ordering contract): the delta read in a frame's Update was planned at the
// end of the frame before, from the positions all agents had then. Only
// agents that are active and enabled take part; disabling an agent drops
// its destination, so a re-enabled one stands until it is given a new one.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sl {

class AvoidanceSystem;

class AvoidanceAgent : public Component {
 public:
  static constexpr float kDefaultRadius = 0.5f;

  AvoidanceAgent() = default;
  ~AvoidanceAgent() override;

  // Walks toward `point` (its y is ignored) at `speed`, and may go up to
  // `maxSpeed` to get out of another agent's way. Negative or non-finite
  // speeds count as 0; a non-finite point stops the agent.
  void SetDestination(Vector3 point, float speed, float maxSpeed);
  // Drops the destination: the agent stands and the others go around it.
  void Stop();
  bool hasDestination() const { return mHasDestination; }
  Vector3 destination() const { return mDestination; }
  float speed() const { return mSpeed; }
  float maxSpeed() const { return mMaxSpeed; }

  // Velocity planned by the last step, in units per second (y is 0).
  Vector3 velocity() const { return {mVelocity.x, 0, mVelocity.y}; }
  // The movement to apply in this frame: the planned velocity over the
  // scene's frame time, from the object's world position.
  Vector3 MoveDelta() const;
  // The planned velocity over `deltaTime` from `position`; never carries the
  // agent past its destination.
  Vector3 MoveDelta(Vector3 position, float deltaTime) const;

  // Body radius before scaling (default 0.5); values below 0 count as 0.
  float baseRadius() const { return mBaseRadius; }
  void SetRadius(float radius);
  // The radius used: the base radius times the world x scale of the scale
  // source (the object itself unless another is set).
  float radius() const;
  // The object whose world scale sizes the body, e.g. a soldier's model,
  // which carries the level's scale; null restores the agent's own object.
  void SetScaleSource(GameObject* source);

  // Places the object at `position` and forgets its motion, so the jump is
  // not taken for a very fast step. (An agent enabled again, like a soldier
  // taken from its pool, starts without motion anyway.)
  void Warp(Vector3 position);

  // Taking part in its scene's avoidance (active and enabled).
  bool registered() const { return mSlot >= 0; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AvoidanceSystem;
  void Unregister();

  Vector3 mDestination;
  float mSpeed = 0;
  float mMaxSpeed = 0;
  bool mHasDestination = false;
  float mBaseRadius = kDefaultRadius;
  WeakRef<GameObject> mScaleSource;
  bool mHasScaleSource = false;

  // Kept by the system.
  std::weak_ptr<AvoidanceSystem> mSystem;
  int mSlot = -1;       // index among the registered agents
  int mGridIndex = -1;  // index in the last step's grid
  Vector2 mVelocity;        // planned, x-z
  Vector2 mLastPosition;    // x-z position at the last step
  bool mHasLastPosition = false;
  int mDetourSide = 0;      // -1 right, +1 left, 0 none
  int mDetourTurn = 0;      // which of the further turns a walled-in detour tries next
  float mDetourBlocked = 0;  // seconds the current detour has made no headway
  float mDetourClear = 0;    // seconds since the straight way was last blocked
  float mDetourHold = 0;     // seconds before the detour looks at the straight way again
};

}  // namespace sl
