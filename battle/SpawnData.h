// One recorded spawn of the ghost record: the countdown value shown when a
// player soldier appeared and that soldier's level. A plain value, stored
// in place in its round's list.
#pragma once

#include <cstdint>

namespace sl {

struct SpawnData {
  int32_t SpawnTime = 0;
  int32_t SpawnLevel = 0;

  bool operator==(const SpawnData&) const = default;
};

}  // namespace sl
