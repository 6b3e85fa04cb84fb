/*
 * Shrinks or grows the bar along x only, starting from the scale Awake stored.
 */
#include "battle/CharactorHp.h"

#include "platform/GameObject.h"

namespace sl {

void CharactorHp::Awake() {
  if (HpTran) mHpScale = HpTran->localScale();
}

void CharactorHp::UpdateHp(float rHpPercent) {
  mHpScale.x = rHpPercent;
  if (HpTran) HpTran->SetLocalScale(mHpScale);
}

}  // namespace sl
