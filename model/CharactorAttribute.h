// The size, speed, hit points and attack of a soldier of one level, as the
// balance formulas compute them.
#pragma once

#include <cstdint>

namespace sl {

struct CharactorAttribute {
  float Scale = 1.0f;
  float Speed = 1.0f;
  int32_t Hp = 1;
  int32_t Attack = 2;

  bool operator==(const CharactorAttribute&) const = default;
};

}  // namespace sl
