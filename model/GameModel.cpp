/*
 * Keeps the player's progress in the stored preferences and hands out the daily sign-in rewards.
 * Getters read the store each time, and setters write only when the value differs, some of them
 * raising an event for listeners. Map locks are cached as well, in mMapLockStateList, which
 * Initialize must fill before the lock queries mean anything. DailySign pays through the same
 * setters and UnlockMap, so its rewards raise the same events as any other change.
 */
#include "model/GameModel.h"

#include <algorithm>
#include <string>

#include "core/GameEvent.h"
#include "core/GameHandles.h"
#include "core/PlayerPrefManager.h"
#include "core/UIBoxType.h"
#include "model/GameConst.h"
#include "platform/DeviceClock.h"

namespace sl {
namespace {

PlayerPrefManager& Prefs() { return PlayerPrefManager::Instance(); }

std::string MapLockKey(int nMapIndex) { return std::string(GameModel::MapLockStateKey) + std::to_string(nMapIndex); }

// Maps that can be selected: one per shadow colour of the balance data.
int SelectableMapCount() {
  // An empty colour list falls back to kMapCount; a count of 0 would give the clamp in MapIndex an
  // upper bound of -1, below its lower one, which std::clamp does not allow.
  if (GameConst::Instance && !GameConst::Instance->MapShadowColor.empty())
    return static_cast<int>(GameConst::Instance->MapShadowColor.size());
  return GameModel::kMapCount;
}

// Icons of the sign-in rewards, as the reward animation knows them.
constexpr const char* kTrophyIcon = "Icon_ColorIcon_Trophy02_l";
constexpr const char* kCoinIcon = "itemicon_coin_gold_dollar";
constexpr const char* kHeartIcon = "Icon_Heart";

}  // namespace

void GameModel::Initialize() {
  // Rebuilt rather than appended to, so the list always has one flag per map.
  mMapLockStateList.clear();
  // Map 0 is open from the start and has no stored lock. The others count as locked until
  // UnlockMap stores false for them.
  mMapLockStateList.push_back(false);
  for (int i = 1; i < kMapCount; ++i) mMapLockStateList.push_back(Prefs().GetBool(MapLockKey(i), true));
}

// Clamped on reading too, so a stored 0 reads as level 1.
int GameModel::PlayerLevel() { return std::clamp(Prefs().GetInt(PlayerLevelKey, 1), 1, kMaxProgress); }

void GameModel::SetPlayerLevel(int nValue) {
  if (nValue == PlayerLevel()) return;
  Prefs().SaveInt(PlayerLevelKey, std::clamp(nValue, 1, kMaxProgress));
  Prefs().Save();
}

int GameModel::PlayCount() { return std::clamp(Prefs().GetInt(PlayCountKey, 0), 0, kMaxProgress); }

void GameModel::SetPlayCount(int nValue) {
  if (nValue == PlayCount()) return;
  Prefs().SaveInt(PlayCountKey, std::clamp(nValue, 0, kMaxProgress));
  Prefs().Save();
}

int GameModel::PlayerTrophy() { return std::clamp(Prefs().GetInt(PlayerTrophyKey, 0), 0, kMaxProgress); }

void GameModel::SetPlayerTrophy(int nValue) {
  if (nValue == PlayerTrophy()) return;
  // Kept in a variable so that the store and the leaderboard receive the same clamped number.
  const int stored = std::clamp(nValue, 0, kMaxProgress);
  Prefs().SaveInt(PlayerTrophyKey, stored);
  // Raised after the write, so a listener that calls PlayerTrophy gets the new value.
  GameEvent::PlayerTrophyChange();
  GameHandles::AddScoreToLeadingBoard(stored);
  Prefs().Save();
}

int GameModel::PlayerCoin() { return std::clamp(Prefs().GetInt(PlayerCoinKey, 0), 0, kMaxProgress); }

void GameModel::SetPlayerCoin(int nValue) {
  if (nValue == PlayerCoin()) return;
  Prefs().SaveInt(PlayerCoinKey, std::clamp(nValue, 0, kMaxProgress));
  GameEvent::PlayerCoinChange();
  Prefs().Save();
}

// The range follows the balance data: with five shadow colours, a stored 7 reads as 4.
int GameModel::MapIndex() { return std::clamp(Prefs().GetInt(MapIndexKey, 0), 0, SelectableMapCount() - 1); }

void GameModel::SetMapIndex(int nValue) {
  if (nValue == MapIndex()) return;
  const int stored = std::min(std::max(0, nValue), SelectableMapCount() - 1);
  Prefs().SaveInt(MapIndexKey, stored);
  GameEvent::UseMap(stored);
  Prefs().Save();
}

int GameModel::DailySignCount() { return std::clamp(Prefs().GetInt(DailySignCountKey, 0), 0, kSignDays); }

void GameModel::SetDailySignCount(int nValue) {
  if (nValue == DailySignCount()) return;
  // Stored as given; DailySignCount limits it on reading.
  Prefs().SaveInt(DailySignCountKey, nValue);
  Prefs().Save();
}

int64_t GameModel::LastSignTicks() {
  return std::clamp<int64_t>(Prefs().GetLong(LastDailySignTickKey, 0), 0, kMaxTicks);
}

void GameModel::SetLastSignTicks(int64_t nValue) {
  if (nValue == LastSignTicks()) return;
  Prefs().SaveLong(LastDailySignTickKey, nValue);
  Prefs().Save();
}

// The map-reward screen shows nothing for an index outside the maps.
int GameModel::LastUnlockMapIndex() { return Prefs().GetInt(LastUnlockMapIndexKey, 0); }

void GameModel::SetLastUnlockMapIndex(int nValue) {
  if (nValue == LastUnlockMapIndex()) return;
  // Does not call Save itself; UnlockMap does so once at its end.
  Prefs().SaveInt(LastUnlockMapIndexKey, nValue);
}

// Finds the lowest locked map; -1 means that every map is open, or that the list is still empty.
int GameModel::LockMapIndex() const {
  for (size_t i = 0; i < mMapLockStateList.size(); ++i)
    if (mMapLockStateList[i]) return static_cast<int>(i);
  return -1;
}

bool GameModel::IsMapLock(int nMapIndex) const {
  if (nMapIndex <= 0 || nMapIndex >= static_cast<int>(mMapLockStateList.size())) return false;
  return mMapLockStateList[static_cast<size_t>(nMapIndex)];
}

void GameModel::UnlockMap(int nMapIndex) {
  // The cached flag drops first, so listeners of the events below already see the map as open.
  if (nMapIndex >= 0 && nMapIndex < static_cast<int>(mMapLockStateList.size()))
    mMapLockStateList[static_cast<size_t>(nMapIndex)] = false;
  // Selecting first: UseMap listeners rebuild the map before the lock is written.
  SetMapIndex(nMapIndex);
  Prefs().SaveBool(MapLockKey(nMapIndex), false);
  SetLastUnlockMapIndex(nMapIndex);
  GameEvent::UnlockMap(nMapIndex);
  Prefs().Save();
}

void GameModel::CheckDailySign() {
  const int64_t now = DeviceClock::NowTicks();
  // DailySign stores the start of the day, so a sign-in on Monday at 20:00 allows the next from
  // Tuesday 00:00, not 20:00. A player who never signed has 0 stored, which lies far more than a
  // day back.
  if (now - LastSignTicks() >= TicksPerDay) GameHandles::ShowBox(UIBoxType::DailySign);
}

// Not a plain query: it may reset the stored count before answering, so the first call after a
// break already changes what DailySignCount returns.
SignState GameModel::GetSignState(int nDay) {
  const int64_t now = DeviceClock::NowTicks();
  const int64_t last = LastSignTicks();
  const int today = DeviceClock::Weekday(now);
  const int lastDay = last != 0 ? DeviceClock::Weekday(last) : 0;

  // A new Monday-based week, a clock set back on the same weekday, or a gap
  // of more than a week starts the count again.
  const bool newWeek = lastDay > today;
  const bool clockSetBack = lastDay == today && last > now;
  // Catches gaps the weekday test misses: from a Monday to the Thursday ten days later the weekday
  // rises, but 10 >= 8 restarts the count.
  const bool longGap = (now - last) / TicksPerDay >= 8;
  if (newWeek || clockSetBack || longGap) SetDailySignCount(0);

  const int count = DailySignCount();
  if (count == 0) return nDay == 0 ? SignState::SignEnable : SignState::SignDisable;
  // With a count of 3, days 0 to 2 are finished, day 3 opens once a day has passed, and later days
  // stay closed.
  if (nDay < count) return SignState::SignFinish;
  if (now - last < TicksPerDay) return SignState::SignDisable;  // already signed today
  return nDay == count ? SignState::SignEnable : SignState::SignDisable;
}

// Does not consult GetSignState, so the caller must pass a day that may be signed now.
void GameModel::DailySign(int nDay) {
  const int64_t now = DeviceClock::NowTicks();
  SetDailySignCount(DailySignCount() + 1);
  // Cuts the time of day off. Count and day are both stored before any reward, so listeners of the
  // reward events find the sign-in already recorded.
  SetLastSignTicks(now - now % TicksPerDay);

  const char* icon = nullptr;
  switch (nDay) {
    case 0:
      SetPlayerTrophy(PlayerTrophy() + 10);
      icon = kTrophyIcon;
      break;
    case 1:
      SetPlayerCoin(PlayerCoin() + 20);
      icon = kCoinIcon;
      break;
    case 2:
      SetPlayerLevel(PlayerLevel() + 1);
      icon = kHeartIcon;
      break;
    case 3:
      SetPlayerTrophy(PlayerTrophy() + 30);
      icon = kTrophyIcon;
      break;
    case 4:
      SetPlayerCoin(PlayerCoin() + 40);
      icon = kCoinIcon;
      break;
    case 5:
      SetPlayerLevel(PlayerLevel() + 1);
      icon = kHeartIcon;
      break;
    case 6:
      // With no map left to unlock, the last day pays coins instead.
      if (LockMapIndex() == -1) {
        SetPlayerCoin(PlayerCoin() + 100);
        icon = kCoinIcon;
      } else {
        UnlockMap(LockMapIndex());
        // Shown after UnlockMap, which stores the index of the map just won. The icon stays null
        // on this path, so no reward animation plays.
        GameHandles::ShowBox(UIBoxType::MapReward);
      }
      break;
    default:
      break;
  }
  if (icon) GameEvent::OnRewardAnimation(icon, "win");
  GameEvent::OnDailySign(nDay);
}

}  // namespace sl
