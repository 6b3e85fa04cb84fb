// The cost of one headless frame of the real game while a fight goes on:
// the whole scene booted from assets/ on a scratch data folder, a game
// started, N soldiers a side put on the field during the countdown (on the
// spawn points and in ranks behind them, a mix of levels), and the frames timed
// once the countdown is over and the fight has begun. Soldiers that die are
// replaced between timed frames, so the count stays near N; a game that ends
// meanwhile is restarted and refilled the same way, outside the timing.
//
// Counters: soldiers on the field (mean over the timed frames), deaths per
// frame, restarted games, and the frame time per soldier.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/Charactor.h"
#include "battle/CharactorEntity.h"
#include "core/GameEvent.h"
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

class Fight {
 public:
  explicit Fight(int perSide) : mPerSide(perSide) {}

  bool Boot(std::string& error) {
    if (!mGame.Boot(11, error)) return false;
    mBattle = BattleGameManager::Instance;
    if (!mBattle || !GameConst::Instance || mBattle->SpawnPosition.empty()) {
      error = "the scene has no battle";
      return false;
    }
    // A one-second countdown: the fight comes quickly.
    GameConst::Instance->MinRoundTime = 1;
    GameConst::Instance->MaxRoundTime = 1;
    GameConst::Instance->UpgradeRoundTime = 0;
    return StartFight(error);
  }

  // A new game, filled during its countdown, stepped until its fight runs.
  bool StartFight(std::string& error) {
    mBattle->StartGame();
    for (int i = 0; i < 10; ++i) mGame.app().Step();  // the board has its first tiles
    Refill(false);
    for (int i = 0; i < 600 && (mBattle->CountDownEnable() || mBattle->FightStart()); ++i) mGame.app().Step();
    if (mBattle->CountDownEnable() || mBattle->FightStart() || mBattle->GamePause) {
      error = "the fight did not start";
      return false;
    }
    Refill(true);
    return true;
  }

  // Tops both sides up to the count; `thinking` soldiers join a running fight.
  void Refill(bool thinking) {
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

  // Whether the fight needs looking after before the next timed frame: a
  // side is short of soldiers, or the game or the round ended.
  bool NeedsCare() const {
    return mBattle->GamePause || mBattle->CountDownEnable() ||
           static_cast<int>(mBattle->LivePlayerDict().size()) < mPerSide - kRefillSlack ||
           static_cast<int>(mBattle->LiveEnemyDict().size()) < mPerSide - kRefillSlack;
  }
  bool Care(std::string& error) {
    if (mBattle->GamePause || mBattle->CountDownEnable()) {
      ++mRestarts;
      if (mBattle->GamePause) {
        for (int i = 0; i < 200; ++i) mGame.app().Step();  // the ending's announcements
      } else {
        mBattle->ExitGame();
      }
      return StartFight(error);
    }
    Refill(true);
    return true;
  }

  void Step() { mGame.app().Step(); }
  int Live() const { return static_cast<int>(mBattle->LivePlayerDict().size() + mBattle->LiveEnemyDict().size()); }
  int restarts() const { return mRestarts; }
  int spawned() const { return mPlayerSpawns + mEnemySpawns; }

 private:
  // The first soldiers of a side stand on the spawn points, the others in a
  // block of ranks behind them, about as wide as it is deep; a replacement
  // takes the place of the slot its number comes to.
  void Place(Charactor* soldier, GameObject& container, bool thinking) {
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

  int mPerSide;
  bench::BootedGame mGame;
  BattleGameManager* mBattle = nullptr;
  int mPlayerSpawns = 0;
  int mEnemySpawns = 0;
  int mRestarts = 0;
};

void BM_BattleFrame(benchmark::State& state) {
  const int perSide = static_cast<int>(state.range(0));
  Fight fight(perSide);
  std::string error;
  if (!fight.Boot(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The armies close in before the timing starts.
  for (int i = 0; i < 60; ++i) {
    fight.Step();
    if (fight.NeedsCare() && !fight.Care(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const int spawnedBefore = fight.spawned();
  double live = 0, seconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (fight.NeedsCare()) {
      state.PauseTiming();
      const bool ok = fight.Care(error);
      state.ResumeTiming();
      if (!ok) {
        state.SkipWithError(error.c_str());
        break;
      }
    }
    const auto begin = std::chrono::steady_clock::now();
    fight.Step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    live += fight.Live();
    ++frames;
  }
  if (frames == 0) return;
  const double meanLive = live / static_cast<double>(frames);
  state.counters["soldiers"] = meanLive;
  state.counters["deaths/frame"] = static_cast<double>(fight.spawned() - spawnedBefore) / static_cast<double>(frames);
  state.counters["restarts"] = fight.restarts();
  state.counters["ns/soldier"] = seconds * 1e9 / std::max(1.0, live);
}

BENCHMARK(BM_BattleFrame)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sl
