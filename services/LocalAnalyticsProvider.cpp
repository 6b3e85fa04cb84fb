#include "services/LocalAnalyticsProvider.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/Compat.h"
#include "platform/Debug.h"
#include "services/TimeStamp.h"

namespace sl {

LocalAnalyticsProvider::LocalAnalyticsProvider(std::string path) : mPath(std::move(path)) {}

LocalAnalyticsProvider::~LocalAnalyticsProvider() { WaitForDependencyCheck(); }

void LocalAnalyticsProvider::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
  WaitForDependencyCheck();
  if constexpr (!compat::kHasThreads) {
    // No threads to check on: the answer comes at once.
    if (continuation) continuation(DependencyStatus::Available);
    return;
  }
  mCheck = std::thread([continuation = std::move(continuation)] {
    if (continuation) continuation(DependencyStatus::Available);
  });
}

void LocalAnalyticsProvider::WaitForDependencyCheck() {
  if (mCheck.joinable()) mCheck.join();
}

void LocalAnalyticsProvider::LogEvent(const std::string& name, const std::string& parameterName,
                                      const std::string& parameterValue) {
  nlohmann::ordered_json record = {{"name", name}, {"param", parameterName}, {"value", parameterValue},
                           {"time", TimeStamp::Now()}};
  // Texts that are not UTF-8 are written with replacement characters, never refused.
  const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // One write of the whole line to a file opened for appending: lines are
  // never torn or interleaved.
  int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    ssize_t n;
    do n = ::write(fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    ok = n == static_cast<ssize_t>(line.size());
    ok = ::close(fd) == 0 && ok;
  }
  if (!ok && !mWriteFailed) {
    mWriteFailed = true;
    Debug::Log("analytics: cannot append to " + mPath + "; events are dropped");
  }
}

}  // namespace sl
