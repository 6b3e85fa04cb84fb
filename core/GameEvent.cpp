/*
 * Empties each event's handler list in turn; an event added to GameEvent needs its own Clear here,
 * or its handlers carry over into the next test case.
 */
#include "core/GameEvent.h"

namespace sl {

void GameEvent::ClearAllForTesting() {
  BuildingMaxHpChange.Clear();
  BuildingHpChange.Clear();
  MergeCountDown.Clear();
  UnlockMap.Clear();
  UseMap.Clear();
  BlockMove.Clear();
  StartFight.Clear();
  GameStart.Clear();
  GameSuccess.Clear();
  GameFail.Clear();
  RoundWin.Clear();
  PlayerTrophyChange.Clear();
  PlayerCoinChange.Clear();
  AdsManagerInitFail.Clear();
  RewardAdsClose.Clear();
  OnStillHintEnd.Clear();
  OnDailySign.Clear();
  OnRewardAnimation.Clear();
}

}  // namespace sl
