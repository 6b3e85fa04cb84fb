// Preloaded into the game by the kill harness (LD_PRELOAD): counts the
// calls that change saved files (write to a data file, fsync, ftruncate,
// rename) and SIGKILLs the process at call number $SWIPELEGION_KILL_AT_CALL,
// just before it runs; with $SWIPELEGION_KILL_TORN=1 a write is cut in half
// first, as a crash in the middle of it would leave it. The debug log,
// pipes and terminals are not counted.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long KillAt() {
  static const long at = [] {
    const char* s = std::getenv("SWIPELEGION_KILL_AT_CALL");
    return s ? std::atol(s) : 0L;
  }();
  return at;
}

bool Torn() {
  static const bool torn = [] {
    const char* s = std::getenv("SWIPELEGION_KILL_TORN");
    return s && std::strcmp(s, "1") == 0;
  }();
  return torn;
}

long gCalls = 0;

// True when this call is the one to die at.
bool Count() { return KillAt() > 0 && ++gCalls == KillAt(); }

void Die() { ::kill(::getpid(), SIGKILL); }

bool IsDataFile(int fd) {
  struct stat st;
  if (fd <= 2 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return true;
  path[n] = '\0';
  return !std::strstr(path, ".log");
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (IsDataFile(fd) && Count()) {
    if (Torn() && count > 1) real(fd, buf, count / 2);
    Die();
  }
  return real(fd, buf, count);
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  if (Count()) Die();
  return real(fd);
}

int ftruncate(int fd, off_t length) {
  static auto real = Next<int (*)(int, off_t)>("ftruncate");
  if (Count()) Die();
  return real(fd, length);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (!std::strstr(from, ".log") && Count()) Die();
  return real(from, to);
}

}  // extern "C"
