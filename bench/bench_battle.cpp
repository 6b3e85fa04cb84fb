// The cost of one headless frame of the real game while a fight goes on:
// the whole scene booted from assets/ on a scratch data folder, a game
// started, N soldiers a side put on the field during the countdown (on the
// spawn points and in ranks behind them, a mix of levels), and the frames timed
// once the countdown is over and the fight has begun. Soldiers that die are
// replaced between timed frames, so the count stays near N; a game that ends
// meanwhile is restarted and refilled the same way, outside the timing.
//
// The fight itself is the shared FightFixture.
//
// Counters: soldiers on the field (mean over the timed frames), deaths per
// frame, restarted games, and the frame time per soldier.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "app/FightFixture.h"
#include "app/GameApp.h"

namespace sl {
namespace {

void BM_BattleFrame(benchmark::State& state) {
  const int perSide = static_cast<int>(state.range(0));
  bench::BootedGame game;
  std::string error;
  if (!game.Boot(11, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  FightFixture fight(game.app(), perSide);
  if (!fight.Start(error)) {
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
