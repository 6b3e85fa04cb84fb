// The cost of turning one frame of a running fight into its draw list: the
// real game scene from assets/, a fight of N soldiers (half a side each) in
// the middle of their attacks, the board in play and the screens up. The
// scene stands still while the frame is built again and again; the budget
// for building it is well under 2 ms (8 ms for a whole frame with drawing).
// "allocs/frame" counts heap allocations per built frame once the renderer
// has warmed up, when this file's allocation counter is the one linked in.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/Charactor.h"
#include "battle/CharactorEntity.h"
#include "model/GameConst.h"
#include "platform/AvoidanceAgent.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "render/DrawList.h"
#include "render/SceneRenderer.h"

namespace sl {
namespace {

constexpr int kLevels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // every attack animation

// A game whose fight runs with `count` soldiers on the field.
class RenderedFight {
 public:
  explicit RenderedFight(int count) : mPerSide(count / 2) {}

  bool Boot(std::string& error) {
    if (!mGame.Boot(5, error)) return false;
    BattleGameManager* battle = BattleGameManager::Instance;
    if (!battle || !GameConst::Instance || battle->SpawnPosition.empty()) {
      error = "the scene has no battle";
      return false;
    }
    GameConst::Instance->MinRoundTime = 1;  // the fight comes quickly
    GameConst::Instance->MaxRoundTime = 1;
    GameConst::Instance->UpgradeRoundTime = 0;
    battle->StartGame();
    for (int i = 0; i < 10; ++i) mGame.app().Step();
    // Both sides in ranks before their lines, every attack animation among them.
    for (int i = 0; i < mPerSide; ++i) {
      Put(*battle, CampType::Player, i);
      Put(*battle, CampType::Enemy, i);
    }
    for (int i = 0; i < 600 && !battle->FightStart(); ++i) mGame.app().Step();
    if (!battle->FightStart()) {
      error = "the fight did not start";
      return false;
    }
    // Into the fight: the front ranks meet and attack.
    for (int i = 0; i < 90 && battle->FightStart(); ++i) mGame.app().Step();
    return true;
  }

  Scene& scene() { return mGame.app().scene(); }

 private:
  void Put(BattleGameManager& battle, CampType camp, int i) {
    const auto& table = camp == CampType::Player ? battle.LivePlayerDict() : battle.LiveEnemyDict();
    const size_t before = table.size();
    const int level = kLevels[i % std::size(kLevels)];
    if (camp == CampType::Player) {
      // Once a merge of the spawn standard was seen, lower merges spawn nobody:
      // seven levels up plays the same attack.
      battle.SpawnPlayer(level);
      if (table.size() == before) battle.SpawnPlayer(level + 7);
    } else {
      battle.SpawnEnemy(level);
    }
    if (table.size() == before) return;
    Charactor* soldier = table.back().second;
    GameObject& line = camp == CampType::Player ? *battle.PlayerContainer : *battle.EnemyContainer;
    const Vector3 at = line.TransformPoint({float(i % 10) * 1.2f - 5.4f, 0, 1.0f + float(i / 10) * 1.1f});
    if (CharactorEntity* entity = soldier->Entity(); entity && entity->Controller)
      entity->Controller->Warp(at);
    else
      soldier->transform().SetPosition(at);
  }

  int mPerSide;
  bench::BootedGame mGame;
};

void BM_RenderFight(benchmark::State& state) {
  RenderedFight fight(static_cast<int>(state.range(0)));
  std::string error;
  if (!fight.Boot(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  render::SceneRenderer renderer;
  render::DrawList list;
  const Vector2 output{1080, 1920};
  for (int i = 0; i < 3; ++i) renderer.Build(fight.scene(), output, list);  // warm-up
  size_t allocations = 0;
  for (auto _ : state) {
    bench::AllocationCount::Start();
    renderer.Build(fight.scene(), output, list);
    allocations += bench::AllocationCount::Stop();
    benchmark::DoNotOptimize(list.cmds.data());
  }
  state.counters["soldiers"] = renderer.soldierCount();
  state.counters["cmds"] = static_cast<double>(list.cmds.size());
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderFight)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sl
