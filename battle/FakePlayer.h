// The ghost record: the player's last recorded games, oldest at the front.
// A finished game joins at the back; a ghost game picks one of them to
// replay as the enemy. Kept in the file "fakeplayer.dat" (FakePlayerFile).
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "battle/SpawnSeris.h"

namespace sl {

class FakePlayer {
 public:
  static constexpr size_t kMaxGames = 20;

  std::deque<std::shared_ptr<SpawnSeris>> SpawnRecord;

  // Adds a finished game at the back; the oldest games leave until at most
  // kMaxGames are kept. A null game is ignored.
  void AddSpawnSeris(std::shared_ptr<SpawnSeris> rSeris);
  // The game to replay, with its round cursor set to 0, or nullptr when the
  // record is empty. A full record gives up its oldest game; otherwise one
  // to three games move from the front to the back (the new order stays)
  // and the new front is replayed and kept.
  std::shared_ptr<SpawnSeris> GetSpawnSeris();
};

}  // namespace sl
