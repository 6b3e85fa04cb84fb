#include "battle/RoundSpawnData.h"

namespace sl {

int32_t RoundSpawnData::SpawnTime() const {
  if (Index < 0 || static_cast<size_t>(Index) >= SpawnDataList.size()) return 0;
  return SpawnDataList[static_cast<size_t>(Index)].SpawnTime;
}

const SpawnData* RoundSpawnData::GetSpawnData() {
  const size_t n = SpawnDataList.size();
  if (n == 0) return nullptr;
  if (n == 1) return &SpawnDataList[0];
  // A negative cursor only comes from a file; it hands out nothing, like one past the end.
  if (Index < 0 || static_cast<size_t>(Index) > n) return nullptr;
  if (static_cast<size_t>(Index) == n) return &SpawnDataList[n - 1];
  return &SpawnDataList[static_cast<size_t>(Index++)];
}

}  // namespace sl
