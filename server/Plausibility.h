// Whether a reported trophy total can be true after the player's previous
// report: a total grows only by what games, the sign-in calendar and the shop
// can pay in the client time between the two reports. Lower totals are fine
// (trophies buy maps). The bound comes from the game's balance (see the .cpp).
#pragma once

#include <cstdint>
#include <string>

#include "server/store/Store.h"

namespace sls {

struct PlausibilityLimits {
  // Growth allowed at no elapsed time: one shop exchange, a sign-in reward and one game's prizes.
  int64_t burst = 0;
  // Growth per second of play at the fastest pace the game allows, in thousandths of a trophy.
  int64_t milliPerSecond = 0;
  static PlausibilityLimits Game();
};

// The largest total reachable `elapsedMs` after a report of `from`.
int64_t PlausibleBound(const PlausibilityLimits& limits, int64_t from, int64_t elapsedMs);

// "" when `report` can follow `previous`, else the reason
// ("grew 5000 in 3 s; at most 606 possible"). A first report is judged
// against a total of 0 at the player's creation.
std::string Plausibility(const PlausibilityLimits& limits, int64_t playerCreatedMs, const LastReport* previous,
                         const ScoreReport& report);

// A client time as the check uses it: not before the player was created, not
// more than five minutes after the server received it.
int64_t ClampClientTime(int64_t clientMs, int64_t playerCreatedMs, int64_t receivedMs);

}  // namespace sls
