/*
 * Holds one walker's destination and turns the velocity planned for it into a step for the frame.
 * OnEnable registers the agent with its scene's AvoidanceSystem, which plans mVelocity; MoveDelta
 * only reads it, and the caller moves the object. Disabling or destroying the agent unregisters
 * it, so the system is not left with a dangling pointer.
 */
#include "platform/AvoidanceAgent.h"

#include <algorithm>
#include <cmath>

#include "platform/AvoidanceSystem.h"
#include "platform/Scene.h"

namespace sl {

namespace {

float SafeSpeed(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

AvoidanceAgent::~AvoidanceAgent() {
  // A scene being torn down runs no disable hooks.
  Unregister();
}

void AvoidanceAgent::OnEnable() {
  Scene* scene = gameObject().scene();
  if (!scene || registered()) return;
  auto system = scene->Service<AvoidanceSystem>();
  mSystem = system;
  system->Add(*this);
}

void AvoidanceAgent::OnDisable() {
  Unregister();
  Stop();
}

// A second call, as when a disabled agent is destroyed, returns at once because mSlot is already
// -1.
void AvoidanceAgent::Unregister() {
  if (!registered()) return;
  if (auto system = mSystem.lock()) system->Remove(*this);
  mSlot = -1;
  mSystem.reset();
}

void AvoidanceAgent::SetDestination(Vector3 point, float speed, float maxSpeed) {
  if (!std::isfinite(point.x) || !std::isfinite(point.z)) {
    Stop();
    return;
  }
  mDestination = point;
  mSpeed = SafeSpeed(speed);
  mMaxSpeed = SafeSpeed(maxSpeed);
  mHasDestination = true;
}

void AvoidanceAgent::Stop() {
  mHasDestination = false;
  mSpeed = 0;
  mVelocity = {};
  mDetourSide = 0;
  mDetourBlocked = 0;
  mDetourClear = 0;
  mDetourHold = 0;
}

Vector3 AvoidanceAgent::MoveDelta() const {
  Scene* scene = gameObject().scene();
  return MoveDelta(gameObject().position(), scene ? scene->deltaTime() : 0.0f);
}

Vector3 AvoidanceAgent::MoveDelta(Vector3 position, float deltaTime) const {
  if (!(deltaTime > 0) || !std::isfinite(deltaTime)) return {};
  Vector2 delta = mVelocity * deltaTime;
  if (mHasDestination) {
    const float remaining = Vector2::Distance({position.x, position.z}, {mDestination.x, mDestination.z});
    const float length = delta.magnitude();
    // Shorten the step to the distance left, whatever its direction: with 0.3 left, a step of 0.5
    // is scaled by 0.6.
    if (length > remaining) delta = length > 0 ? delta * (remaining / length) : Vector2{};
  }
  return {delta.x, 0, delta.y};
}

void AvoidanceAgent::SetRadius(float radius) { mBaseRadius = std::isfinite(radius) && radius > 0 ? radius : 0.0f; }

float AvoidanceAgent::radius() const {
  const GameObject* source = mHasScaleSource ? mScaleSource.get() : &gameObject();
  if (!source) source = &gameObject();  // the source went away
  // A mirrored object has a negative scale, but the radius must not be.
  const float scale = std::fabs(source->lossyScale().x);
  const float r = mBaseRadius * scale;
  return std::isfinite(r) ? r : 0.0f;
}

void AvoidanceAgent::SetScaleSource(GameObject* source) {
  mScaleSource = WeakRef<GameObject>(source);
  mHasScaleSource = source != nullptr;
}

void AvoidanceAgent::Warp(Vector3 position) {
  gameObject().SetPosition(position);
  // Without a last position the next planning step takes the agent's velocity as zero, instead of
  // dividing the jump by the frame time.
  mHasLastPosition = false;
  mVelocity = {};
  mDetourSide = 0;
  mDetourBlocked = 0;
  mDetourClear = 0;
  mDetourHold = 0;
}

}  // namespace sl
