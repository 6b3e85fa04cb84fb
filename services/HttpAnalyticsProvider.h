// The analytics SDK when a game-services server is configured: every event
// goes into the online client's outbox and reaches the server from there in
// batches. The dependency check has nothing to wait for and completes at once.
#pragma once

#include <atomic>
#include <memory>

#include "platform/AnalyticsSdk.h"

namespace sl {

class OnlineClient;

class HttpAnalyticsProvider : public AnalyticsSdk {
 public:
  explicit HttpAnalyticsProvider(std::shared_ptr<OnlineClient> client) : mClient(std::move(client)) {}

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override { mCollection = enabled; }
  // Queued whether or not collection is on yet, as the local stand-in does.
  void LogEvent(const std::string& name, const std::string& parameterName,
                const std::string& parameterValue) override;

  bool CollectionEnabled() const { return mCollection; }

 private:
  std::shared_ptr<OnlineClient> mClient;
  std::atomic<bool> mCollection{false};
};

}  // namespace sl
