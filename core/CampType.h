// The two sides of a battle.
#pragma once

#include <cstdint>

namespace sl {

enum class CampType : int32_t { None = 0, Player = 1, Enemy = 2 };

}  // namespace sl
