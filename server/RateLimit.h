// Token buckets by key (an address or a player): each key may take `burst`
// at once and regains `perSecond`. Safe from several threads; keys that have
// refilled completely are forgotten, so memory follows the active keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sls {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double perSecond, double burst) : mPerSecond(perSecond), mBurst(burst) {}

  // Takes `cost` from the key's bucket. 0 when granted, else the whole
  // seconds to wait before it would be (at least 1).
  int Take(const std::string& key, double cost = 1.0, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  void Prune(Clock::time_point now);
  std::mutex mMutex;
  std::unordered_map<std::string, Bucket> mBuckets;
  Clock::time_point mLastPrune{};
  double mPerSecond, mBurst;
};

}  // namespace sls
