// The global random generator. Seedable, so a run is reproducible from its
// seed. Integer ranges include the lower bound and exclude the upper bound;
// float ranges include both bounds.
#pragma once

#include <cstdint>

#include "platform/Math.h"

namespace sl {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  static float value();
  // Uniform point inside the circle of radius 1.
  static Vector2 insideUnitCircle();

 private:
  static uint64_t Next();
};

}  // namespace sl
