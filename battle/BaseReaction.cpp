/*
 * Turns hit point events into timers and plays those timers out frame by frame. OnMaxHp resets the
 * base for a new game, OnHp compares each value with the last one and starts the shake, flash,
 * damage number and break, and Update moves each effect on from its own timer. Position, rotation,
 * scale and colours are worked out from the stored home and original colours on each pass, so
 * errors do not build up.
 */
#include "battle/BaseReaction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/ParticleManager.h"
#include "core/GameEvent.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl {

namespace {

// Walks the object and its children depth first and stores a copy of each sprite's colour, which
// Tint later multiplies and StandUp puts back.
void CollectSprites(GameObject& obj, std::vector<std::pair<SpriteRenderer*, Color>>& out) {
  for (const auto& c : obj.components())
    if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) out.emplace_back(sr, sr->color);
  for (const auto& child : obj.children()) CollectSprites(*child, out);
}

}  // namespace

BaseReaction::~BaseReaction() { Unsubscribe(); }

void BaseReaction::Awake() {
  mHome = transform().localPosition();
  if (DamageText) {
    mDamageHome = DamageText->transform().localPosition();
    DamageText->text.clear();
  }
}

void BaseReaction::OnEnable() {
  // The flag keeps Add and Remove in pairs. OnDisable and the destructor both unsubscribe, and the
  // second of them finds nothing to do.
  if (mSubscribed) return;
  GameEvent::BuildingMaxHpChange.Add(this, &BaseReaction::OnMaxHp);
  GameEvent::BuildingHpChange.Add(this, &BaseReaction::OnHp);
  mSubscribed = true;
}

void BaseReaction::OnDisable() { Unsubscribe(); }

void BaseReaction::Unsubscribe() {
  if (!mSubscribed) return;
  GameEvent::BuildingMaxHpChange.Remove(this, &BaseReaction::OnMaxHp);
  GameEvent::BuildingHpChange.Remove(this, &BaseReaction::OnHp);
  mSubscribed = false;
}

void BaseReaction::OnMaxHp(CampType rCamp, int /*nMaxHp*/) {
  if (rCamp != Camp) return;
  StandUp();
  mHp = -1;  // the full hit points that follow are no hit
}

void BaseReaction::OnHp(CampType rCamp, int nHp) {
  if (rCamp != Camp) return;
  const int before = mHp;
  mHp = nHp;
  // Only a drop from a known value is a hit. The first value after OnMaxHp is just stored, and a
  // rise or a change on a broken base shows nothing.
  if (before < 0 || nHp >= before || mBroken) return;
  ReadColors();
  mShakeLeft = kShakeTime;
  mFlashLeft = kFlashTime;
  // Hits close together add up in one number.
  mDamageShown = (mDamageAge >= 0 && mDamageAge < kDamageTime * 0.5f ? mDamageShown : 0) + (before - nHp);
  // Each hit restarts the age, so a chain keeps adding: 10 lost, then 5 more after 0.3 s, shows
  // -15, but after 0.5 s, past half of kDamageTime, it shows -5.
  mDamageAge = 0;
  if (DamageText) DamageText->text = "-" + std::to_string(mDamageShown);
  if (nHp > 0) return;
  mBroken = true;
  mBreakAge = 0;
  // The flash and the break write the same sprite colours, so the flash ends where the break
  // begins.
  mFlashLeft = 0;
  if (ParticleManager* particles = ParticleManager::Instance) {
    const Vector3 at = transform().position();
    for (float x : {-2.5f, 0.0f, 2.5f}) particles->PlayEnemyParticle(at + Vector3{x, 0.5f, 0});
  }
}

void BaseReaction::ReadColors() {
  // Read once per game. A second reading during a flash would take the reddened colours for the
  // originals.
  if (mColors.empty()) CollectSprites(gameObject(), mColors);
}

void BaseReaction::Tint(float hurt, float shade) {
  // Tints multiply, so the flash reddens art drawn in its own colours as well as plain shapes.
  const float r = shade, g = shade * (1 - kFlashRed * hurt), b = shade * (1 - kFlashRed * 1.1f * hurt);
  for (auto& [sprite, color] : mColors) sprite->color = {color.r * r, color.g * g, color.b * b, color.a};
}

void BaseReaction::StandUp() {
  // Colours must go back before the list is cleared, as the list holds the only copy of them.
  for (auto& [sprite, color] : mColors) sprite->color = color;
  mColors.clear();
  mBroken = false;
  mShakeLeft = 0;
  mFlashLeft = 0;
  mDamageAge = -1;
  if (DamageText) DamageText->text.clear();
  transform().SetLocalPosition(mHome);
  transform().SetLocalRotation(Quaternion::identity());
  transform().SetLocalScale(Vector3::one());
}

void BaseReaction::ApplyBreak(float amount) {
  const float tilt = (Camp == CampType::Player ? -1.0f : 1.0f) * kBrokenTilt * amount;
  transform().SetLocalRotation(Quaternion::Euler({0, 0, tilt}));
  transform().SetLocalScale({1, 1 - (1 - kBrokenHeight) * amount, 1});
  Tint(0, 1 - (1 - kBrokenShade) * amount);
}

void BaseReaction::Update() {
  const float dt = Time::deltaTime();
  Vector3 offset{};
  if (mShakeLeft > 0) {
    mShakeLeft = std::max(0.0f, mShakeLeft - dt);
    const float left = mShakeLeft / kShakeTime;
    const float t = (kShakeTime - mShakeLeft) * 55;
    offset = {std::sin(t) * kShakeAmplitude * left, 0, std::cos(t * 0.7f) * kShakeAmplitude * 0.4f * left};
  }
  transform().SetLocalPosition(mHome + offset);
  if (mFlashLeft > 0) {
    mFlashLeft = std::max(0.0f, mFlashLeft - dt);
    // The pass that brings the flash to 0 tints with hurt 0 and shade 1, which restores the
    // original colours.
    Tint(mFlashLeft / kFlashTime, 1);
  }
  if (mBroken && mBreakAge < kBreakTime) {
    mBreakAge = std::min(kBreakTime, mBreakAge + dt);
    const float p = mBreakAge / kBreakTime;
    // Eases out, fast at first: halfway through the time, the break is already at 0.75.
    ApplyBreak(1 - (1 - p) * (1 - p));
  }
  if (mDamageAge >= 0 && DamageText) {
    mDamageAge += dt;
    if (mDamageAge >= kDamageTime) {
      mDamageAge = -1;
      DamageText->text.clear();
    } else {
      const float p = mDamageAge / kDamageTime;
      DamageText->transform().SetLocalPosition(mDamageHome + Vector3{0, kDamageRise * (1 - (1 - p) * (1 - p)), 0});
      // Opaque for the first 60% of its time, then fading in a straight line: at p = 0.8 alpha is
      // 0.5.
      DamageText->color.a = p < 0.6f ? 1 : 1 - (p - 0.6f) / 0.4f;
    }
  }
}

}  // namespace sl
