#include "battle/Building.h"

#include <algorithm>

#include "battle/BattleGameManager.h"
#include "core/GameEvent.h"
#include "model/GameConst.h"
#include "platform/Audio.h"

namespace sl {

void Building::Initialize(int nPlayCount, int nLevel) {
  int h = 0;
  if (GameConst* gc = GameConst::Instance)
    h = mCamp == CampType::Enemy ? gc->GetEnemyHp(nPlayCount, nLevel) : gc->GetPlayerHp(nLevel);
  mMaxHp = mHp = h;
  GameEvent::BuildingMaxHpChange.Invoke(mCamp, h);
  GameEvent::BuildingHpChange.Invoke(mCamp, h);
}

void Building::OnAttack(int nDamage) {
  mHp -= nDamage;
  BattleGameManager* manager = BattleGameManager::Instance;
  // A thud; the hit that decides the game is heard as the fort caving in, which the game's end plays.
  const bool decides = mHp <= 0 && manager && !manager->GamePause;
  if (!decides) AudioPlayer::Play("BaseHit");
  GameEvent::BuildingHpChange.Invoke(mCamp, std::max(0, mHp));
  if (mHp > 0) return;
  if (!manager) return;
  if (mCamp == CampType::Player)
    manager->GameFail();
  else
    manager->GameSuccess();
}

}  // namespace sl
