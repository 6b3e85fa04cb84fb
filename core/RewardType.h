// What a reward pays: trophies, coins, one player level, or a map.
#pragma once

#include <cstdint>

namespace sl {

enum class RewardType : int32_t { Trophy = 0, Coin = 1, Hp = 2, Map = 3 };

}  // namespace sl
