// Ghost records for the ghost tests: built from a compact description, with
// values that tell every game, round and spawn apart.
#pragma once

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

// `games` games of `rounds` rounds of `spawns` spawns, all values distinct.
inline FakePlayer MakeRecord(int games, int rounds, int spawns) {
  FakePlayer record;
  for (int g = 0; g < games; ++g) {
    GameShape shape(static_cast<size_t>(rounds));
    for (int r = 0; r < rounds; ++r)
      for (int s = 0; s < spawns; ++s) shape[static_cast<size_t>(r)].push_back({spawns - s, g * 1000 + r * 100 + s});
    auto game = MakeGame(shape, g % 3);
    for (int r = 0; r < rounds; ++r) game->RoundSpawnDataList[static_cast<size_t>(r)]->Index = r % 2;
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
