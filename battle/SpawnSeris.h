// One recorded game of the ghost record: its rounds in order, and a read
// cursor that hands them out round by round when the game is replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/RoundSpawnData.h"

namespace sl {

class SpawnSeris {
 public:
  // Room for this many rounds is reserved when a game starts recording.
  static constexpr size_t kReservedRounds = 16;

  SpawnSeris() { RoundSpawnDataList.reserve(kReservedRounds); }

  // Read cursor: index of the next round to hand out.
  int32_t RoundIndex = 0;
  std::vector<std::shared_ptr<RoundSpawnData>> RoundSpawnDataList;

  bool HasData() const { return !RoundSpawnDataList.empty(); }
  // The next round, with its spawn cursor set to 0, or nullptr. A single
  // round is handed out for every round; a game with fewer rounds than the
  // one replaying it repeats its last round; past the end nothing.
  std::shared_ptr<RoundSpawnData> GetRoundSpawnData();
  void AddSpawnData(std::shared_ptr<RoundSpawnData> rRoundSpawnData) {
    RoundSpawnDataList.push_back(std::move(rRoundSpawnData));
  }
};

}  // namespace sl
