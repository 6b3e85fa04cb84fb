#include "battle/SpawnSeris.h"

namespace sl {

std::shared_ptr<RoundSpawnData> SpawnSeris::GetRoundSpawnData() {
  const size_t n = RoundSpawnDataList.size();
  std::shared_ptr<RoundSpawnData> round;
  // A negative cursor only comes from a file; among several rounds it hands
  // out nothing, like one past the end.
  if (n == 1) {
    round = RoundSpawnDataList[0];
  } else if (n > 1 && RoundIndex >= 0 && static_cast<size_t>(RoundIndex) <= n) {
    if (static_cast<size_t>(RoundIndex) == n)
      round = RoundSpawnDataList[n - 1];
    else
      round = RoundSpawnDataList[static_cast<size_t>(RoundIndex++)];
  }
  if (round) round->Index = 0;
  return round;
}

}  // namespace sl
