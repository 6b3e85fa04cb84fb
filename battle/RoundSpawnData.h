// One recorded round of the ghost record: the round's spawns in the order
// they happened, and a read cursor that hands them out again when the round
// is replayed.
//
// Recording appends a spawn at every player merge during play, so a new
// round reserves room for kReservedSpawns spawns: up to that many, appending
// never allocates. A round with more spawns grows its list by doubling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/SpawnData.h"

namespace sl {

class RoundSpawnData {
 public:
  static constexpr size_t kReservedSpawns = 128;

  RoundSpawnData() { SpawnDataList.reserve(kReservedSpawns); }

  // Read cursor: index of the next spawn to hand out.
  int32_t Index = 0;
  std::vector<SpawnData> SpawnDataList;

  bool HasData() const { return !SpawnDataList.empty(); }
  // The time of the spawn at the cursor; 0 once the cursor has passed the end.
  int32_t SpawnTime() const;
  // The next spawn, or nullptr. A single spawn is handed out again and again
  // without moving the cursor; at the end the last one comes once more, past
  // the end nothing. The pointer lives until the list changes.
  const SpawnData* GetSpawnData();
  void AddSpawnData(const SpawnData& rSpawnData) { SpawnDataList.push_back(rSpawnData); }

  bool operator==(const RoundSpawnData& rOther) const {
    return Index == rOther.Index && SpawnDataList == rOther.SpawnDataList;
  }
};

}  // namespace sl
