/*
 * Keeps recorded games in a queue that GetSpawnSeris rotates or shortens, sharing the games
 * themselves with the caller.
 */
#include "battle/FakePlayer.h"

#include <algorithm>

#include "platform/Random.h"

namespace sl {

void FakePlayer::AddSpawnSeris(std::shared_ptr<SpawnSeris> rSeris) {
  if (!rSeris) return;
  SpawnRecord.push_back(std::move(rSeris));
  while (SpawnRecord.size() > kMaxGames) SpawnRecord.pop_front();
}

std::shared_ptr<SpawnSeris> FakePlayer::GetSpawnSeris() {
  const size_t n = SpawnRecord.size();
  std::shared_ptr<SpawnSeris> seris;
  if (n >= kMaxGames) {
    seris = SpawnRecord.front();
    SpawnRecord.pop_front();
  } else if (n >= 2) {
    // With games A, B, C and k = 2 the order becomes C, A, B, and C is replayed.
    const size_t k = std::min(static_cast<size_t>(Random::Range(1, 4)), n);
    for (size_t i = 0; i < k; ++i) {
      SpawnRecord.push_back(SpawnRecord.front());
      SpawnRecord.pop_front();
    }
    seris = SpawnRecord.front();
  } else if (n == 1) {
    seris = SpawnRecord.front();
  }
  // A kept game is the same object as in the record.
  if (seris) seris->RoundIndex = 0;
  return seris;
}

}  // namespace sl
