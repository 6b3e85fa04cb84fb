// The local stand-in for the analytics SDK: every event becomes one JSON
// line {"name", "param", "value", "time"} (in that order) appended to a file in the data
// folder (analytics.jsonl), so testers and tools can see what the game
// reports. Its dependency check runs on a worker thread of its own and
// always finds everything available.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/AnalyticsSdk.h"

namespace sl {

class LocalAnalyticsProvider : public AnalyticsSdk {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  // Appends to `path`, created when missing; a torn last line left there
  // by a crash is cut off first. A link (or anything but a regular file of
  // its own) in its place is left as it is and never written through: the
  // events then wait in memory and the failure is reported as a save's.
  explicit LocalAnalyticsProvider(std::string path);
  ~LocalAnalyticsProvider() override;

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override { mCollection = enabled; }
  // Writes the event whether or not collection is on yet: events logged
  // before the check completes are kept all the same.
  void LogEvent(const std::string& name, const std::string& parameterName,
                const std::string& parameterValue) override;

  bool CollectionEnabled() const { return mCollection; }
  // Blocks until a running dependency check has called its continuation.
  void WaitForDependencyCheck();
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
  std::thread mCheck;
  std::atomic<bool> mCollection{false};
  static constexpr size_t kMaxPendingBytes = 64 * 1024;
  // Cuts a last line left without its newline by a crash.
  void CutTornTail();
  int OpenOwn(int flags, struct stat& st, std::string& why) const;
  bool AppendPending(std::string& why);
  std::string mPending;  // whole lines not yet written
  bool mWriteFailed = false;  // reported once
};

}  // namespace sl
