// The player's progress: level, games played, trophies, coins, the selected
// map, which maps are unlocked, and the daily sign-in bookkeeping. Every
// property reads and writes the preference store directly, so the store is
// the one source of truth; only the map lock flags are mirrored in memory.
// Setters of displayed values raise events, and trophy changes go to the
// leaderboard.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ModelBase.h"
#include "model/SignState.h"

namespace sl {

class GameModel : public ModelBase {
 public:
  static constexpr const char* PlayerLevelKey = "playerlevel";
  static constexpr const char* PlayCountKey = "playercount";
  static constexpr const char* PlayerTrophyKey = "playertrophy";
  static constexpr const char* PlayerCoinKey = "playercoin";
  static constexpr const char* MapIndexKey = "mapindex";
  static constexpr const char* DailySignCountKey = "signcount";
  static constexpr const char* LastDailySignTickKey = "lastdailysignkey";
  static constexpr const char* LastUnlockMapIndexKey = "lastunlockmap";
  // Followed by the map index in decimal digits, one key per map 1 ... 7.
  static constexpr const char* MapLockStateKey = "maplockstate";

  // One day in 100-nanosecond ticks.
  static constexpr int64_t TicksPerDay = 864'000'000'000;
  // Maps 0 ... 7; map 0 is never locked.
  static constexpr int kMapCount = 8;
  // Highest level, play count, trophy and coin total kept: the nine digits a
  // counter shows, far enough below 2^31 that a prize added cannot wrap.
  static constexpr int kMaxProgress = 999'999'999;
  // Days of the sign-in week: the count of a week's sign-ins is 0 ... 7.
  static constexpr int kSignDays = 7;
  // The last tick the device clock can show (31 December 9999, 23:59:59.9999999).
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

  GameModel() = default;

  // Reads bring what the store holds into the range the game itself writes
  // (the store is a file on the device and may hold anything); setters clamp
  // into the same range.

  // Builds the map lock list from the store.
  void Initialize() override;

  int PlayerLevel();
  // Stored as 1 ... kMaxProgress.
  void SetPlayerLevel(int nValue);
  int PlayCount();
  // Stored as 0 ... kMaxProgress.
  void SetPlayCount(int nValue);
  int PlayerTrophy();
  // Stored as 0 ... kMaxProgress; raises PlayerTrophyChange and posts to the leaderboard.
  void SetPlayerTrophy(int nValue);
  int PlayerCoin();
  // Stored as 0 ... kMaxProgress; raises PlayerCoinChange.
  void SetPlayerCoin(int nValue);
  int MapIndex();
  // Clamped to the maps that have a shadow colour; raises UseMap.
  void SetMapIndex(int nValue);
  int DailySignCount();
  void SetDailySignCount(int nValue);
  int64_t LastSignTicks();
  void SetLastSignTicks(int64_t nValue);
  int LastUnlockMapIndex();
  // Not flushed: UnlockMap flushes after it.
  void SetLastUnlockMapIndex(int nValue);

  // The lowest locked map, or -1 when every map is unlocked.
  int LockMapIndex() const;
  // False for map 0 and for indexes outside the list.
  bool IsMapLock(int nMapIndex) const;
  // Unlocks a map, selects it and records it as the last unlocked one.
  void UnlockMap(int nMapIndex);

  // Opens the sign-in calendar when a calendar day has passed since the last sign-in.
  void CheckDailySign();
  // The state of day cell nDay (0 ... 6); resets the week's count when a new week began.
  SignState GetSignState(int nDay);
  // Records a sign-in of day nDay and pays that day's reward.
  void DailySign(int nDay);

 private:
  // Lock flag per map index, true meaning locked.
  std::vector<bool> mMapLockStateList;
};

}  // namespace sl
