/*
 * Drives a base's health bar from two events and a per-frame colour pass. Awake keeps the pivots
 * and original colours, OnEnable resets the bar and subscribes, the handlers store hit points and
 * rescale the parts, and Update only tints. The maximum has to arrive before the hit points, which
 * are clamped to it.
 */
#include "battle/PlayerHp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameEvent.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl {

namespace {

// Linear blend of all four channels: t = 0 gives a, t = 1 gives b. t is not clamped.
Color Toward(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// The events are registered with this object's pointer, so it must be withdrawn before the object
// goes; after OnDisable the flag makes this a no-op.
PlayerHp::~PlayerHp() { Unsubscribe(); }

void PlayerHp::Awake() {
  mFillHpTrans = FillHp;
  mEmptyHpTrans = EmptyHp;
  // Update blends from these saved colours and not from the current ones, so the tint does not
  // build up from frame to frame.
  if (FillSprite) mFillColor = FillSprite->color;
  if (HpText) mTextColor = HpText->color;
}

void PlayerHp::OnEnable() {
  if (mFillHpTrans) mFillHpTrans->SetLocalScale(Vector3::one());
  if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale(Vector3::one());
  if (FillHp) FillHp->SetActive(true);
  if (EmptyHp) EmptyHp->SetActive(false);
  // Keeps a repeated enable from registering the handlers twice.
  if (mSubscribed) return;
  GameEvent::BuildingMaxHpChange.Add(this, &PlayerHp::UpdateMaxHp);
  GameEvent::BuildingHpChange.Add(this, &PlayerHp::UpdateHp);
  mSubscribed = true;
}

void PlayerHp::OnDisable() { Unsubscribe(); }

void PlayerHp::Unsubscribe() {
  if (!mSubscribed) return;
  GameEvent::BuildingMaxHpChange.Remove(this, &PlayerHp::UpdateMaxHp);
  GameEvent::BuildingHpChange.Remove(this, &PlayerHp::UpdateHp);
  mSubscribed = false;
}

void PlayerHp::UpdateMaxHp(CampType rCamp, int nMaxHp) {
  if (rCamp != Camp) return;
  mMaxHp = nMaxHp;
  // A new maximum comes with each game, which is when the level may have changed.
  if (LevelText) LevelText->text = "Lv " + std::to_string(Model::Instance().Game().PlayerLevel());
}

void PlayerHp::UpdateHp(CampType rCamp, int nHp) {
  if (rCamp != Camp) return;
  mHp = std::max(0, std::min(mMaxHp, nHp));
  if (HpText) HpText->text = std::to_string(mHp);
  if (mHp == mMaxHp) {
    if (FillHp) FillHp->SetActive(true);
    if (EmptyHp) EmptyHp->SetActive(false);
    if (mFillHpTrans) mFillHpTrans->SetLocalScale(Vector3::one());
    if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale(Vector3::one());
  } else if (mHp > 0) {
    if (EmptyHp && !EmptyHp->activeSelf()) EmptyHp->SetActive(true);
    // With 30 of 120 left, r is 0.25 and the empty part gets 0.75. The inner max rules out a
    // division by zero.
    const float r = std::clamp(static_cast<float>(mHp) / static_cast<float>(std::max(mMaxHp, 1)), 0.0f, 1.0f);
    if (mFillHpTrans) mFillHpTrans->SetLocalScale({r, 1, 1});
    if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale({1 - r, 1, 1});
  } else {
    if (FillHp && FillHp->activeSelf()) FillHp->SetActive(false);
    if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale(Vector3::one());
  }
}

void PlayerHp::Update() {
  // Low: the full part and the number pulse toward white and red.
  float k = 0;
  // Shifts the sine from -1..1 to 0..1. When not low, k stays 0 and both colours return to the
  // saved ones; 25 of 100 counts as low, 0 does not.
  if (IsLow()) k = 0.5f + 0.5f * std::sin(float(Time::time()) * kFlashRate * 2 * kPi);
  // Stops at 70 percent of the way to white, so some of the bar's own colour remains at the peak.
  if (FillSprite) FillSprite->color = Toward(mFillColor, Color{1, 1, 1, mFillColor.a}, 0.7f * k);
  if (HpText) HpText->color = Toward(mTextColor, Color{1, 0.25f, 0.2f, mTextColor.a}, k);
}

}  // namespace sl
