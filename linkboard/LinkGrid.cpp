/*
 * Computes merged levels and draws weighted random levels for new tiles.
 */
#include "linkboard/LinkGrid.h"

#include "model/GameConst.h"
#include "platform/Random.h"

namespace sl {

// Three tiles of level 29 give 30, not 31.
int LinkRules::ChainLevel(int nLevel, int nLength) { return std::min(nLevel + nLength - 1, GameConst::kMaxLevel); }

int LinkRules::RandomNumber() {
  const int r = Random::Range(1, 1000);
  return r < 400 ? 1 : r < 700 ? 2 : r < 900 ? 3 : 4;
}

}  // namespace sl
