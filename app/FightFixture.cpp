#include "app/FightFixture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/Charactor.h"
#include "battle/CharactorEntity.h"
#include "model/GameConst.h"
#include "platform/AvoidanceAgent.h"
#include "platform/GameObject.h"

namespace sl {

namespace {

// Levels of the soldiers put on the field, in turn: the player's are merges
// from the spawn standard up, the enemy's the random spread from level 2.
constexpr int kPlayerLevels[] = {4, 5, 4, 6, 5, 4, 7, 5, 6, 8};
constexpr int kEnemyLevels[] = {2, 3, 4, 2, 5, 3, 6, 4, 2, 7};
// Spacing of the ranks behind the spawn points.
constexpr float kRankSpacing = 1.1f;
// A side refills once it is this far below its count.
constexpr int kRefillSlack = 2;

}  // namespace

bool FightFixture::Start(std::string& error) {
  mBattle = mApp.parts().battle;
  if (!mBattle || !mApp.parts().balance || mBattle->SpawnPosition.empty()) {
    error = "the scene has no battle";
    return false;
  }
  // A one-second countdown: the fight comes quickly.
  mApp.parts().balance->MinRoundTime = 1;
  mApp.parts().balance->MaxRoundTime = 1;
  mApp.parts().balance->UpgradeRoundTime = 0;
  return StartFight(error);
}

// A new game, filled during its countdown, stepped until its fight runs.
bool FightFixture::StartFight(std::string& error) {
  mBattle->StartGame();
  for (int i = 0; i < 10; ++i) mApp.Step();  // the board has its first tiles
  Refill(false);
  for (int i = 0; i < 600 && (mBattle->CountDownEnable() || mBattle->FightStart()); ++i) mApp.Step();
  if (mBattle->CountDownEnable() || mBattle->FightStart() || mBattle->GamePause) {
    error = "the fight did not start";
    return false;
  }
  Refill(true);
  return true;
}

// Tops both sides up to the count; `thinking` soldiers join a running fight.
void FightFixture::Refill(bool thinking) {
  while (static_cast<int>(mBattle->LivePlayerDict().size()) < mPerSide && !mBattle->GamePause) {
    const size_t n = mBattle->LivePlayerDict().size();
    mBattle->SpawnPlayer(kPlayerLevels[mPlayerSpawns++ % std::size(kPlayerLevels)]);
    if (mBattle->LivePlayerDict().size() == n) break;
    Place(mBattle->LivePlayerDict().back().second, *mBattle->PlayerContainer, thinking);
  }
  while (static_cast<int>(mBattle->LiveEnemyDict().size()) < mPerSide && !mBattle->GamePause) {
    const size_t n = mBattle->LiveEnemyDict().size();
    mBattle->SpawnEnemy(kEnemyLevels[mEnemySpawns++ % std::size(kEnemyLevels)]);
    if (mBattle->LiveEnemyDict().size() == n) break;
    Place(mBattle->LiveEnemyDict().back().second, *mBattle->EnemyContainer, thinking);
  }
}

bool FightFixture::NeedsCare() const {
  return mBattle->GamePause || mBattle->CountDownEnable() ||
         static_cast<int>(mBattle->LivePlayerDict().size()) < mPerSide - kRefillSlack ||
         static_cast<int>(mBattle->LiveEnemyDict().size()) < mPerSide - kRefillSlack;
}

bool FightFixture::Care(std::string& error) {
  if (mBattle->GamePause || mBattle->CountDownEnable()) {
    ++mRestarts;
    if (mBattle->GamePause) {
      for (int i = 0; i < 200; ++i) mApp.Step();  // the ending's announcements
    } else {
      mBattle->ExitGame();
    }
    return StartFight(error);
  }
  Refill(true);
  return true;
}

void FightFixture::Step() { mApp.Step(); }

int FightFixture::Live() const {
  return static_cast<int>(mBattle->LivePlayerDict().size() + mBattle->LiveEnemyDict().size());
}

// The first soldiers of a side stand on the spawn points, the others in a
// block of ranks behind them, about as wide as it is deep; a replacement
// takes the place of the slot its number comes to.
void FightFixture::Place(Charactor* soldier, GameObject& container, bool thinking) {
  const std::vector<Vector3>& points = mBattle->SpawnPosition;
  const int spawned = soldier->Camp() == CampType::Player ? mPlayerSpawns : mEnemySpawns;
  const size_t slot = static_cast<size_t>(spawned - 1) % static_cast<size_t>(mPerSide);
  Vector3 local;
  if (slot < points.size()) {
    local = points[slot];
  } else {
    const size_t k = slot - points.size();
    const size_t columns = std::max<size_t>(9, static_cast<size_t>(std::sqrt(2.0 * mPerSide)));
    const float column = static_cast<float>(k % columns) - 0.5f * static_cast<float>(columns - 1);
    const float rank = static_cast<float>(k / columns + 1);
    local = {column * kRankSpacing, 0, -rank * kRankSpacing};
  }
  const Vector3 world = container.TransformPoint(local);
  if (CharactorEntity* entity = soldier->Entity(); entity && entity->Controller)
    entity->Controller->Warp(world);
  else
    soldier->transform().SetPosition(world);
  if (thinking) soldier->OnStartFight();
}

}  // namespace sl
