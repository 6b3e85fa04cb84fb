// The cost of one whole swipe on the merge board: the move, every tile's
// answer to the move announcement, the slides and upgrades run to their end,
// and the swipe's new tile. The board is the one the scene builder makes
// from the shipped scene data; a jammed board starts a new game (counted).
// "allocs/swipe" counts heap allocations once the pools have warmed up.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "board/BoardScene.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "model/GameConst.h"
#include "platform/Assets.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace sl {
namespace {

// A scene with the balance constants and the board, a game started.
struct BoardBench {
  PreferenceStore store;  // memory only
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  Game2048Manager* board = nullptr;

  bool Build(std::string& error) {
    PlayerPrefs::Bind(&store);
    GameEvent::ClearAllForTesting();
    Random::InitState(7);
    scene->MakeCurrent();
    std::string text;
    if (!Assets::ReadText("scene/GameConst.json", text)) {
      error = "no scene/GameConst.json";
      return false;
    }
    auto& constants = scene->CreateObject("GameConst").AddComponent<GameConst>();
    if (!constants.LoadFromJson(nlohmann::json::parse(text), error) || !BuildBoardScene(*scene, error)) return false;
    scene->Load();
    board = Game2048Manager::Instance;
    board->Initialize();
    board->StartGame();
    return true;
  }
  ~BoardBench() {
    scene.reset();
    GameEvent::ClearAllForTesting();
    PlayerPrefs::Bind(nullptr);
  }

  // One move in a random direction that moves something; a jammed board
  // starts a new game first. Then the announcement.
  void Move() {
    int dir = Random::Range(0, 4);
    for (int tries = 0; tries < 4; ++tries, dir = (dir + 1) % 4) {
      switch (dir) {
        case 0: board->LeftMove(); break;
        case 1: board->DownMove(); break;
        case 2: board->RightMove(); break;
        default: board->UpMove(); break;
      }
      if (board->MoveCount() > 0) break;
    }
    if (board->MoveCount() == 0) {  // jammed
      board->ClearGrid();
      board->StartGame();
      board->LeftMove();
    }
    GameEvent::BlockMove();
  }
};

// The slides and upgrades completed at once, then one frame recycles the finished tweens.
void SwipeCompleted(BoardBench& b) {
  b.Move();
  while (Tween::KillAll(true) > 0) {
  }
  b.scene->Step(0);
}

// The slides and upgrades run by two frames of 0.1 s, as the game's frames would.
void SwipeStepped(BoardBench& b) {
  b.Move();
  b.scene->Step(0.1f);
  b.scene->Step(0.1f);
}

template <void (*Swipe)(BoardBench&)>
void BM_BoardSwipe(benchmark::State& state) {
  BoardBench b;
  std::string error;
  if (!b.Build(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 2000; ++i) Swipe(b);  // the pools and lists reach their peak
  bench::AllocationCount::Start();
  for (auto _ : state) Swipe(b);
  const size_t allocations = bench::AllocationCount::Stop();
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/swipe"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  if (b.board->MoveCount() != 0 || b.board->MergeCount() != 0) state.SkipWithError("the board did not come to rest");
}

BENCHMARK_TEMPLATE(BM_BoardSwipe, SwipeCompleted)->Name("BM_BoardSwipe/completed");
BENCHMARK_TEMPLATE(BM_BoardSwipe, SwipeStepped)->Name("BM_BoardSwipe/stepped");

}  // namespace
}  // namespace sl
