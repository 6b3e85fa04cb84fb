// The health bar of one side's base. Listens to the bases' hit point events
// while enabled and shows the part of the bar that is still full: the full
// part scaled to the fraction left along x, the empty part to the rest.
// The template places the pivots (full part from the left edge, empty part
// from the right edge).
#pragma once

#include <cstdint>

#include "battle/CampType.h"
#include "platform/Component.h"

namespace sl {

class GameObject;

class PlayerHp : public Component {
 public:
  ~PlayerHp() override;

  // Set by the scene.
  CampType Camp = CampType::None;
  GameObject* FillHp = nullptr;
  GameObject* EmptyHp = nullptr;

  // Handler of BuildingMaxHpChange: keeps the new maximum of its side.
  void UpdateMaxHp(CampType rCamp, int nMaxHp);
  // Handler of BuildingHpChange: redraws for its side.
  void UpdateHp(CampType rCamp, int nHp);

  int32_t MaxHp() const { return mMaxHp; }
  int32_t Hp() const { return mHp; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Unsubscribe();

  GameObject* mFillHpTrans = nullptr;
  GameObject* mEmptyHpTrans = nullptr;
  int32_t mMaxHp = 0;
  int32_t mHp = 0;
  bool mSubscribed = false;
};

}  // namespace sl
