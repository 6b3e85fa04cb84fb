/*
 * Collects request figures and writes them out as Prometheus text. Request files each answer under
 * its route and status and adds its time to the route's histogram; Text reads both maps back. One
 * mutex guards the maps, while the plain counters are atomics that can be raised without it.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace sls {

void Metrics::Request(const std::string& route, int status, double seconds) {
  std::lock_guard lock(mMutex);
  ++mRequests[{route, status}];
  Histogram& h = mLatency[route];
  // Buckets are cumulative, as Prometheus expects: 0.003 s raises the 0.005 bucket and all larger
  // ones. A time over 2.5 s raises none of them and shows only in `count`, which Text prints as
  // "+Inf".
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++h.counts[i];
  ++h.count;
  h.sum += seconds;
}

std::string Metrics::Text(std::optional<int64_t> players) const {
  std::string out;
  char line[256];
  // Held to the end, so both maps come from the same moment; Request waits meanwhile.
  std::lock_guard lock(mMutex);
  out += "# HELP swipelegion_requests_total Requests answered, by route and status.\n";
  out += "# TYPE swipelegion_requests_total counter\n";
  for (const auto& [key, n] : mRequests) {
    std::snprintf(line, sizeof line, "swipelegion_requests_total{route=\"%s\",status=\"%d\"} %llu\n", key.first.c_str(),
                  key.second, static_cast<unsigned long long>(n));
    out += line;
  }
  out += "# HELP swipelegion_request_seconds Time from a whole request to its answer, by route.\n";
  out += "# TYPE swipelegion_request_seconds histogram\n";
  for (const auto& [route, h] : mLatency) {
    for (size_t i = 0; i < kBuckets.size(); ++i) {
      std::snprintf(line, sizeof line, "swipelegion_request_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n",
                    route.c_str(), kBuckets[i], static_cast<unsigned long long>(h.counts[i]));
      out += line;
    }
    // Three lines share one 256-byte buffer and each repeats the route, so route patterns have to
    // stay short: snprintf cuts off what does not fit.
    std::snprintf(line, sizeof line,
                  "swipelegion_request_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n"
                  "swipelegion_request_seconds_sum{route=\"%s\"} %.6f\n"
                  "swipelegion_request_seconds_count{route=\"%s\"} %llu\n",
                  route.c_str(), static_cast<unsigned long long>(h.count), route.c_str(), h.sum, route.c_str(),
                  static_cast<unsigned long long>(h.count));
    out += line;
  }
  out += "# HELP swipelegion_queue_depth Requests read and not yet answered (waiting for a worker or being handled).\n# TYPE swipelegion_queue_depth gauge\n";
  // The callback runs with mMutex held, so it must not call Request or Text, which would lock it
  // again.
  out += "swipelegion_queue_depth " + std::to_string(mQueueDepth ? mQueueDepth() : mInFlight.load()) + "\n";
  out += "# HELP swipelegion_store_errors_total Store calls that failed.\n# TYPE swipelegion_store_errors_total counter\n";
  out += "swipelegion_store_errors_total " + std::to_string(mStoreErrors.load()) + "\n";
  if (players) {
    out += "# HELP swipelegion_players Players signed in at least once.\n# TYPE swipelegion_players gauge\n";
    out += "swipelegion_players " + std::to_string(*players) + "\n";
  }
  out += "# HELP swipelegion_kept_aside_total Score reports kept aside as implausible since start.\n";
  out += "# TYPE swipelegion_kept_aside_total counter\n";
  out += "swipelegion_kept_aside_total " + std::to_string(mKeptAside.load()) + "\n";
  return out;
}

}  // namespace sls
