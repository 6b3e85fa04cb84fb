// The mobile analytics SDK as the game reaches it: a dependency check that
// completes asynchronously, a collection switch, and events that carry one
// string parameter each.
//
// The continuation of the dependency check may run on a thread of the
// provider's choosing, so it must touch nothing but the provider's
// collection switch; a provider finishes or abandons a pending check before
// it is destroyed. Everything else is called on the frame thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace sl {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther
};

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;

  // Checks (and where it can, fixes) what the SDK needs; returns at once and
  // calls `continuation` with the outcome when the check is done.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
  // Safe to call from the continuation's thread.
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameterName,
                        const std::string& parameterValue) = 0;

  // Replaces the installed provider (nullptr: none; events are then dropped).
  static void Install(std::unique_ptr<AnalyticsSdk> sdk) { Slot() = std::move(sdk); }
  static AnalyticsSdk* Agent() { return Slot().get(); }

 private:
  static std::unique_ptr<AnalyticsSdk>& Slot() {
    static std::unique_ptr<AnalyticsSdk> installed;
    return installed;
  }
};

}  // namespace sl
