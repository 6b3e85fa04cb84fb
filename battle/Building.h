// A side's base: hit points set at every game start and lowered by the
// opposing soldiers that run past the line. Announces every change through
// BuildingMaxHpChange and BuildingHpChange; when it falls, the game ends
// (lost for the player's base, won for the enemy's).
#pragma once

#include <cstdint>

#include "core/CampType.h"

namespace sl {

class Building {
 public:
  explicit Building(CampType rCamp) : mCamp(rCamp) {}

  CampType Camp() const { return mCamp; }
  int32_t MaxHp() const { return mMaxHp; }
  // May fall below 0.
  int32_t Hp() const { return mHp; }

  // Full hit points for a new game, from the play count and player level read at game start.
  void Initialize(int nPlayCount, int nLevel);
  // A soldier of the other side hit the base.
  void OnAttack(int nDamage);

 private:
  CampType mCamp;
  int32_t mMaxHp = 0;
  int32_t mHp = 0;
};

}  // namespace sl
