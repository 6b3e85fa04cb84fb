// The game-wide publish-and-subscribe point: one handler list per event.
// Whoever detects something raises it; listeners never know the raiser.
#pragma once

#include <string>

#include "core/CampType.h"
#include "core/RewardType.h"
#include "platform/Event.h"

namespace sl {

struct GameEvent {
  static inline Event<CampType, int> BuildingMaxHpChange;
  static inline Event<CampType, int> BuildingHpChange;
  static inline Event<int> MergeCountDown;
  static inline Event<int> UnlockMap;
  static inline Event<int> UseMap;
  static inline Event<> BlockMove;
  static inline Event<> StartFight;
  static inline Event<> GameStart;  // a game begins at round 1
  static inline Event<> GameSuccess;
  static inline Event<> GameFail;
  static inline Event<> RoundWin;
  static inline Event<> PlayerTrophyChange;
  static inline Event<> PlayerCoinChange;
  static inline Event<std::string> AdsManagerInitFail;
  static inline Event<bool, RewardType> RewardAdsClose;
  static inline Event<> OnStillHintEnd;
  static inline Event<int> OnDailySign;
  static inline Event<std::string, std::string> OnRewardAnimation;

  // Empties every list; only tests call it, between cases.
  static void ClearAllForTesting();
};

}  // namespace sl
