#include "battle/PlayerHp.h"

#include <algorithm>

#include "core/GameEvent.h"
#include "platform/GameObject.h"

namespace sl {

PlayerHp::~PlayerHp() { Unsubscribe(); }

void PlayerHp::Awake() {
  mFillHpTrans = FillHp;
  mEmptyHpTrans = EmptyHp;
}

void PlayerHp::OnEnable() {
  if (mFillHpTrans) mFillHpTrans->SetLocalScale(Vector3::one());
  if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale(Vector3::one());
  if (FillHp) FillHp->SetActive(true);
  if (EmptyHp) EmptyHp->SetActive(false);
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
  if (rCamp == Camp) mMaxHp = nMaxHp;
}

void PlayerHp::UpdateHp(CampType rCamp, int nHp) {
  if (rCamp != Camp) return;
  mHp = std::max(0, std::min(mMaxHp, nHp));
  if (mHp == mMaxHp) {
    if (FillHp) FillHp->SetActive(true);
    if (EmptyHp) EmptyHp->SetActive(false);
    if (mFillHpTrans) mFillHpTrans->SetLocalScale(Vector3::one());
    if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale(Vector3::one());
  } else if (mHp > 0) {
    if (EmptyHp && !EmptyHp->activeSelf()) EmptyHp->SetActive(true);
    const float r = std::clamp(static_cast<float>(mHp) / static_cast<float>(std::max(mMaxHp, 1)), 0.0f, 1.0f);
    if (mFillHpTrans) mFillHpTrans->SetLocalScale({r, 1, 1});
    if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale({1 - r, 1, 1});
  } else {
    if (FillHp && FillHp->activeSelf()) FillHp->SetActive(false);
    if (mEmptyHpTrans) mEmptyHpTrans->SetLocalScale(Vector3::one());
  }
}

}  // namespace sl
