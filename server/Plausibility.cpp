#include "server/Plausibility.h"

#include <algorithm>

namespace sls {

namespace {

// From the game's balance (assets/scene/GameConst.json and the screens that pay):
constexpr int64_t kWinCoinMax = 30 + 4;     // WinCoin + 4: the largest prize of a game (coins buy trophies 1:1)
constexpr int64_t kVideoReward = 20;        // a rewarded video after a game: +20 trophies or coins
constexpr int64_t kShopExchange = 500;      // the shop: 500 coins for 500 trophies
constexpr int64_t kSignInTrophies = 30;     // the largest trophy day of the sign-in calendar
constexpr int64_t kFastestGameMs = 6000 + 1500;  // MinRoundTime 6 s, then the win is announced 1.5 s later
constexpr int64_t kPerGame = kWinCoinMax + kVideoReward;

}  // namespace

PlausibilityLimits PlausibilityLimits::Game() {
  PlausibilityLimits l;
  l.burst = kShopExchange + kSignInTrophies + kPerGame;
  l.milliPerSecond = kPerGame * 1000 * 1000 / kFastestGameMs;
  return l;
}

int64_t PlausibleBound(const PlausibilityLimits& limits, int64_t from, int64_t elapsedMs) {
  elapsedMs = std::clamp<int64_t>(elapsedMs, 0, int64_t{10} * 365 * 86400 * 1000);  // no overflow for any clock
  return from + limits.burst + limits.milliPerSecond * (elapsedMs / 1000) / 1000 +
         limits.milliPerSecond * (elapsedMs % 1000) / 1000000;
}

int64_t ClampClientTime(int64_t clientMs, int64_t playerCreatedMs, int64_t receivedMs) {
  const int64_t latest = receivedMs + 5 * 60 * 1000;
  return std::max(std::min(clientMs, latest), std::min(playerCreatedMs, latest));
}

std::string Plausibility(const PlausibilityLimits& limits, int64_t playerCreatedMs, const LastReport* previous,
                         const ScoreReport& report) {
  const int64_t fromTotal = previous ? previous->total : 0;
  const int64_t fromMs = previous ? previous->clientMs : playerCreatedMs;
  if (report.total <= fromTotal) return {};
  const int64_t elapsed = std::max<int64_t>(0, report.clientMs - fromMs);
  const int64_t bound = PlausibleBound(limits, fromTotal, elapsed);
  if (report.total <= bound) return {};
  return "grew " + std::to_string(report.total - fromTotal) + " in " + std::to_string(elapsed / 1000) +
         " s; at most " + std::to_string(bound - fromTotal) + " possible";
}

}  // namespace sls
