/*
 * Hands analytics events to the shared online client; the dependency check calls its continuation
 * before returning, on the caller's own thread, and reports everything as available.
 */
#include "services/HttpAnalyticsProvider.h"

#include "services/OnlineClient.h"

namespace sl {

void HttpAnalyticsProvider::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
  if (continuation) continuation(DependencyStatus::Available);
}

void HttpAnalyticsProvider::LogEvent(const std::string& name, const std::string& parameterName,
                                     const std::string& parameterValue) {
  mClient->LogEvent(name, parameterName, parameterValue);
}

}  // namespace sl
