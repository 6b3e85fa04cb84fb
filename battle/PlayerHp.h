// The health bar of one side's base. Listens to the bases' hit point events
// while enabled and shows the part of the bar that is still full: the full
// part scaled to the fraction left along x, the empty part to the rest.
// The template places the pivots (full part from the left edge, empty part
// from the right edge). Beside the bar it writes the hit points left as a
// number, flashes the bar while they are low, and on the player's bar tells
// the player's level.
#pragma once

#include <cstdint>

#include "core/CampType.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class GameObject;
class SpriteRenderer;
class TextMesh;

class PlayerHp : public Component {
 public:
  ~PlayerHp() override;

  // Set by the scene.
  CampType Camp = CampType::None;
  GameObject* FillHp = nullptr;
  GameObject* EmptyHp = nullptr;
  // Optional: the full part's sprite (flashed when low), the number and the level label.
  SpriteRenderer* FillSprite = nullptr;
  TextMesh* HpText = nullptr;
  TextMesh* LevelText = nullptr;

  // At or under this share of the maximum the bar flashes.
  static constexpr float kLowShare = 0.25f;
  // Flashes per second while low.
  static constexpr float kFlashRate = 3.0f;

  // Handler of BuildingMaxHpChange: keeps the new maximum of its side.
  void UpdateMaxHp(CampType rCamp, int nMaxHp);
  // Handler of BuildingHpChange: redraws for its side.
  void UpdateHp(CampType rCamp, int nHp);

  int32_t MaxHp() const { return mMaxHp; }
  int32_t Hp() const { return mHp; }
  // Whether the bar is flashing for low hit points.
  bool IsLow() const { return mHp > 0 && float(mHp) <= kLowShare * float(mMaxHp); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Unsubscribe();

  GameObject* mFillHpTrans = nullptr;
  GameObject* mEmptyHpTrans = nullptr;
  int32_t mMaxHp = 0;
  int32_t mHp = 0;
  bool mSubscribed = false;
  Color mFillColor;
  Color mTextColor;
};

}  // namespace sl
