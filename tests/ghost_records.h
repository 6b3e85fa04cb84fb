// Ghost records for the ghost tests: built from a compact description, with
// values that tell every game, round and spawn apart.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/FakePlayer.h"

namespace sl::test {

// One game: per round, its spawns as {time, level}.
using GameShape = std::vector<std::vector<SpawnData>>;

inline std::shared_ptr<SpawnSeris> MakeGame(const GameShape& rRounds, int32_t nRoundIndex = 0) {
  auto game = std::make_shared<SpawnSeris>();
  game->RoundIndex = nRoundIndex;
  for (const auto& spawns : rRounds) {
    auto round = std::make_shared<RoundSpawnData>();
    for (const auto& s : spawns) round->AddSpawnData(s);
    game->AddSpawnData(round);
  }
  return game;
}

// `games` games of `rounds` rounds of `spawns` spawns, every spawn told
// apart by its countdown and level (within what a game writes: countdowns
// 0 ... 999, levels 1 ... 30), cursors anywhere from 0 to one past the end.
inline FakePlayer MakeRecord(int games, int rounds, int spawns) {
  FakePlayer record;
  int k = 0;
  for (int g = 0; g < games; ++g) {
    GameShape shape(static_cast<size_t>(rounds));
    for (int r = 0; r < rounds; ++r)
      for (int s = 0; s < spawns; ++s, ++k) shape[static_cast<size_t>(r)].push_back({k % 1000, 1 + k / 1000 % 30});
    auto game = MakeGame(shape, std::min(g % 3, rounds));
    for (int r = 0; r < rounds; ++r) game->RoundSpawnDataList[static_cast<size_t>(r)]->Index = std::min(r % 2, spawns);
    record.SpawnRecord.push_back(game);
  }
  return record;
}

inline bool SameRecord(const FakePlayer& a, const FakePlayer& b) {
  if (a.SpawnRecord.size() != b.SpawnRecord.size()) return false;
  for (size_t g = 0; g < a.SpawnRecord.size(); ++g) {
    const auto& ga = *a.SpawnRecord[g];
    const auto& gb = *b.SpawnRecord[g];
    if (ga.RoundIndex != gb.RoundIndex || ga.RoundSpawnDataList.size() != gb.RoundSpawnDataList.size()) return false;
    for (size_t r = 0; r < ga.RoundSpawnDataList.size(); ++r)
      if (!(*ga.RoundSpawnDataList[r] == *gb.RoundSpawnDataList[r])) return false;
  }
  return true;
}

}  // namespace sl::test
