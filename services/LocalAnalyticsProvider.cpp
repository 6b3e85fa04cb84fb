#include "services/LocalAnalyticsProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/Compat.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "services/TimeStamp.h"

namespace sl {

LocalAnalyticsProvider::LocalAnalyticsProvider(std::string path) : mPath(std::move(path)) { CutTornTail(); }

// Opens the file to change it in place: never through a link (which would
// change a file elsewhere), and only a regular file with no other name.
int LocalAnalyticsProvider::OpenOwn(int flags, struct stat& st, std::string& why) const {
  why = FileSystem::Obstacle(mPath);
  if (!why.empty()) {
    why = std::filesystem::path(mPath).filename().string() + " " + why + "; it is left as it is";
    return -1;
  }
  int fd = ::open(mPath.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
    ::close(fd);
    why = std::filesystem::path(mPath).filename().string() + " is not a regular file of its own; it is left as it is";
    return -1;
  }
  return fd;
}

void LocalAnalyticsProvider::CutTornTail() {
  struct stat st;
  std::string why;
  int fd = OpenOwn(O_RDWR, st, why);
  if (fd < 0) {
    if (FileSystem::Exists(mPath) || !FileSystem::Obstacle(mPath).empty())
      Debug::Log("analytics: " + mPath + ": " + why + "; no event is written there");
    return;
  }
  if (st.st_size > 0) {
    // The file ends after its last newline; a crash mid-line left the rest.
    off_t keep = st.st_size;
    char buf[4096];
    bool found = false;
    while (keep > 0 && !found) {
      const off_t from = keep > static_cast<off_t>(sizeof buf) ? keep - static_cast<off_t>(sizeof buf) : 0;
      const ssize_t n = ::pread(fd, buf, static_cast<size_t>(keep - from), from);
      if (n != keep - from) {
        keep = st.st_size;  // unreadable: leave it
        break;
      }
      if (keep == st.st_size && buf[n - 1] == '\n') break;  // whole
      for (ssize_t i = n; i > 0; --i)
        if (buf[i - 1] == '\n') {
          keep = from + i;
          found = true;
          break;
        }
      if (!found) keep = from;
    }
    if (keep < st.st_size && ::ftruncate(fd, keep) == 0)
      Debug::Log("analytics: cut a torn last line of " + std::to_string(st.st_size - keep) + " bytes from " + mPath);
  }
  ::close(fd);
}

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
  // Lines that could not be written wait for the next event, up to a bound.
  if (mPending.size() + line.size() <= kMaxPendingBytes) mPending += line;
  std::string why;
  const bool saved = AppendPending(why);
  if (!saved && !mWriteFailed) Debug::Log("analytics: cannot append to " + mPath + " (" + why + "); events wait in memory");
  mWriteFailed = !saved;
  SaveStatus::Report(mPath, saved, why);
}

bool LocalAnalyticsProvider::AppendPending(std::string& why) {
  struct stat st;
  int fd = OpenOwn(O_WRONLY | O_CREAT | O_APPEND, st, why);
  if (fd < 0) return false;
  bool ok = true;
  // Lines go in whole or not at all: a short write (a full disk) is cut
  // back to where this append began, and the lines stay pending.
  size_t done = 0;
  while (ok && done < mPending.size()) {
    const ssize_t n = ::write(fd, mPending.data() + done, mPending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "no space left";
      if (::ftruncate(fd, st.st_size) != 0) why += "; a partial line may remain until the next start";
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (::close(fd) != 0 && ok) {
    why = std::strerror(errno);
    ok = false;
  }
  if (ok) mPending.clear();
  return ok;
}

}  // namespace sl
