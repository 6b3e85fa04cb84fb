#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <fstream>
#include <sstream>
#include <utility>

namespace sl {
namespace {
std::string gDataPath;
bool gFailBeforeRename = false;
FileSystem::WriteListener gWriteListener;

std::string DefaultDataPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/swipelegion";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/swipelegion";
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// What lstat found, in words that follow the file's name.
std::string ObstacleOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "is a link";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (st.st_nlink > 1) return "has another name (a hard link)";
  return {};
}

bool WriteThroughTemporary(const std::string& path, const std::string& data, std::string* why);

// Writes of one process go one at a time: they share its temporary names.
std::mutex gWriteMutex;

// The file a path finally names once its links are followed (relative
// links count from the link's own folder). A path that does not exist yet
// names itself.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    if (next.is_relative()) next = std::filesystem::path(path).parent_path() / next;
    path = next.string();
  }
  return path;
}
}  // namespace

void DataFolder::SetPath(const std::string& path) {
  gDataPath = path;
  FileSystem::CreateDirectories(gDataPath);
}

const std::string& DataFolder::Path() {
  // An empty path means no folder is chosen yet, so setting an empty one brings back the default
  // on the next call.
  if (gDataPath.empty()) {
    gDataPath = DefaultDataPath();
    FileSystem::CreateDirectories(gDataPath);
  }
  return gDataPath;
}

bool FileSystem::Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool FileSystem::CreateDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // create_directories returns false for a folder that already exists, so success is judged by the
  // error code and by what is there now.
  return !ec && std::filesystem::is_directory(path, ec);
}

std::string FileSystem::FormatSize(size_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

bool FileSystem::ReadFile(const std::string& path, std::string& out, size_t maxBytes, std::string* why) {
  // The type is checked before opening (opening a device can have effects
  // of its own) and again on the open file, which is what is read.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Fail(why, "cannot be read (" + ErrnoText(errno) + ")");
  if (!S_ISREG(st.st_mode)) return Fail(why, "is not a regular file");
  // Not blocking: a FIFO put there after the check must not stall start-up.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(why, "cannot be read (" + ErrnoText(errno) + ")");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) return Fail(why, "cannot be read (" + ErrnoText(errno) + ")");
  if (!S_ISREG(st.st_mode)) return Fail(why, "is not a regular file");
  const std::string tooLarge = "is larger than " + FormatSize(maxBytes);
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) return Fail(why, tooLarge);
  // Read up to one byte past the bound: a file that grew since fstat is caught too.
  std::string data(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t done = 0;
  for (;;) {
    if (done == data.size()) {
      if (data.size() > maxBytes) return Fail(why, tooLarge);
      data.resize(std::min(maxBytes + 1, data.size() * 2));
    }
    ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(why, "cannot be read (" + ErrnoText(errno) + ")");
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > maxBytes) return Fail(why, tooLarge);
  data.resize(done);
  out = std::move(data);
  return true;
}

std::string FileSystem::Obstacle(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return ObstacleOf(st);
}

std::string FileSystem::TemporaryPath(const std::string& path) {
  return FollowLinks(path) + "." + std::to_string(static_cast<long long>(::getpid())) + ".tmp";
}

int FileSystem::RemoveStaleTemporaries(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    struct stat st;
    // Only files: a link or a folder by that name is no leftover of ours.
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool FileSystem::WriteFileAtomic(const std::string& path, const std::string& data, std::string* why) {
  bool saved;
  {
    std::lock_guard<std::mutex> hold(gWriteMutex);
    saved = WriteThroughTemporary(path, data, why);
  }
  if (saved && gWriteListener) gWriteListener(path);
  return saved;
}

namespace {
bool WriteThroughTemporary(const std::string& path, const std::string& data, std::string* why) {
  // A link stays a link: the file it names is the one replaced.
  const std::string target = FollowLinks(path);
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Fail(why, target + " is not a regular file; it is left as it is");
  const std::string tmp = FileSystem::TemporaryPath(target);
  // The name carries this process's id: a regular file there was left by
  // an earlier process of the same id, which is gone. Anything else there
  // is never written through.
  if (::lstat(tmp.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Fail(why, BaseName(tmp) + " " + ObstacleOf(st) + "; it is left as it is");
    ::unlink(tmp.c_str());
  }
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    // Something came in between (a link, a folder): say what it is.
    if (error == EEXIST && ::lstat(tmp.c_str(), &st) == 0)
      return Fail(why, BaseName(tmp) + " " + (ObstacleOf(st).empty() ? "exists" : ObstacleOf(st)) + "; it is left as it is");
    return Fail(why, ErrnoText(error));
  }
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return Fail(why, ErrnoText(error));
  }
  if (gFailBeforeRename) return Fail(why, "stopped before the rename (test)");
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(tmp.c_str());
    return Fail(why, ErrnoText(error));
  }
  // Make the rename itself durable.
  std::string dir = std::filesystem::path(target).parent_path().string();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}
}  // namespace

std::string FileSystem::MoveAside(const std::string& path) {
  std::string target = path + ".corrupt";
  // With NAME.corrupt and NAME.corrupt.2 taken, this stops at NAME.corrupt.3. The last name tried
  // is NAME.corrupt.999; if that exists too, nothing is moved.
  for (int n = 2; Exists(target) && n < 1000; ++n) target = path + ".corrupt." + std::to_string(n);
  // rename() replaces its target: never lose an earlier copy.
  if (Exists(target) || std::rename(path.c_str(), target.c_str()) != 0) return {};
  return target;
}

void FileSystem::SetWriteListener(WriteListener listener) { gWriteListener = std::move(listener); }

void FileSystem::SetFailBeforeRenameForTesting(bool fail) { gFailBeforeRename = fail; }

bool FolderLock::Acquire(const std::string& folder, std::string& note) {
  Release();
  note.clear();
#ifdef __EMSCRIPTEN__
  (void)folder;
  return true;
#else
  const std::string path = folder + "/" + kFileName;
  // Never through a link, never blocking on a FIFO, never passed to a program the game starts.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  // A read-only folder: an existing lock file still locks when opened for reading.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !ObstacleOf(st).empty()) {
      note = "the data folder's lock file " + path + " " + ObstacleOf(st) + "; it is left as it is, remove it to play";
      return false;
    }
    if (error == EACCES || error == EROFS || error == EPERM || error == ENOENT) {
      // Nothing can be saved in such a folder either, so no other game can lose anything to this one.
      note = "data folder: no lock file can be made in " + folder + " (" + ErrnoText(error) + ")";
      return true;
    }
    note = "cannot lock the data folder " + folder + " (" + ErrnoText(error) + ")";
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    note = "the data folder's lock file " + path + " is not a regular file; it is left as it is, remove it to play";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      note = "the data folder " + folder + " is in use by another Swipe Legion game; close that one first";
      return false;
    }
    // A file system without locks (some network ones): play unguarded rather than not at all.
    note = "data folder: " + folder + " cannot be locked (" + ErrnoText(error) + "); play one game at a time on it";
    return true;
  }
  mFd = fd;
  return true;
#endif
}

void FolderLock::Release() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
}

namespace {
struct SaveState {
  std::set<std::string> announced;  // files whose failure was already said
  bool anyFailed = false;
  SaveStatus::Listener listener;
};
SaveState& Saves() {
  static SaveState s;
  return s;
}
}  // namespace

void SaveStatus::Report(const std::string& path, bool saved, const std::string& why) {
  SaveState& s = Saves();
  if (saved) return;
  s.anyFailed = true;
  if (!s.announced.insert(path).second) return;
  if (s.listener) s.listener(path, why);
}

void SaveStatus::SetListener(Listener listener) { Saves().listener = std::move(listener); }
bool SaveStatus::AnyFailed() { return Saves().anyFailed; }
void SaveStatus::ResetForTesting() {
  Saves().announced.clear();
  Saves().anyFailed = false;
}

}  // namespace sl
