// The server's figures in Prometheus text: requests by route and status,
// latency by route, requests in flight, store errors, kept-aside reports.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace sls {

class Metrics {
 public:
  static constexpr std::array<double, 12> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                   0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
  // `route` is the route's pattern ("/v1/scores", "static"), never a raw path.
  void Request(const std::string& route, int status, double seconds);
  void Begin() { ++mInFlight; }
  void End() { --mInFlight; }
  void StoreError() { ++mStoreErrors; }
  void KeptAside(int64_t n) { mKeptAside += n; }
  int64_t InFlight() const { return mInFlight; }
  // Where the queue depth comes from when not from Begin/End (the HTTP layer's count).
  void SetQueueDepth(std::function<int64_t()> depth) { mQueueDepth = std::move(depth); }

  // `players` is left out when the store could not count them.
  std::string Text(std::optional<int64_t> players) const;

 private:
  struct Histogram {
    std::array<uint64_t, kBuckets.size()> counts{};
    uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex mMutex;
  std::map<std::pair<std::string, int>, uint64_t> mRequests;
  std::map<std::string, Histogram> mLatency;
  std::atomic<int64_t> mInFlight{0}, mStoreErrors{0}, mKeptAside{0};
  std::function<int64_t()> mQueueDepth;
};

}  // namespace sls
