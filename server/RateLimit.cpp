/*
 * Grants or refuses requests by refilling a key's bucket from the time passed and then taking the
 * cost; one mutex covers lookup, refill and pruning.
 */
#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace sls {

int RateLimiter::Take(const std::string& key, double cost, Clock::time_point now) {
  std::lock_guard lock(mMutex);
  // Runs before the lookup, because Prune would drop a new, still full bucket and leave `it`
  // dangling.
  if (now - mLastPrune > std::chrono::seconds(10)) Prune(now);
  auto [it, fresh] = mBuckets.try_emplace(key, Bucket{mBurst, now});
  Bucket& b = it->second;
  if (!fresh && now > b.at) {
    b.tokens = std::min(mBurst, b.tokens + std::chrono::duration<double>(now - b.at).count() * mPerSecond);
    b.at = now;
  }
  if (b.tokens >= cost) {
    b.tokens -= cost;
    return 0;
  }
  if (mPerSecond <= 0) return 3600;
  // At 0.5 tokens per second with 0.2 left, a cost of 1 waits ceil(1.6) = 2 s.
  return std::max(1, int(std::ceil((cost - b.tokens) / mPerSecond)));
}

void RateLimiter::Prune(Clock::time_point now) {
  mLastPrune = now;
  // A bucket that would be full by now equals a new one, so forgetting it changes no answer.
  std::erase_if(mBuckets, [&](const auto& kv) {
    return kv.second.tokens + std::chrono::duration<double>(now - kv.second.at).count() * mPerSecond >= mBurst;
  });
}

}  // namespace sls
