#include "platform/Debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FileSystem.h"

namespace sl {
namespace {
constexpr size_t kHistory = 256;
std::deque<std::string>& History() {
  static std::deque<std::string> h;
  return h;
}
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> s = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  return s;
}

// Lines often carry outside text (file names, members of a settings file):
// control characters are written as escapes, so one call is one log line
// and no text can forge another.
std::string Escaped(const std::string& line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u == 0x7F) out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    else out += c;
  }
  return out;
}

bool Plain(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}
}  // namespace

void Debug::Log(const std::string& text) {
  if (!Plain(text)) {
    Log(Escaped(text));
    return;
  }
  const std::string& line = text;
  auto& h = History();
  if (h.size() >= kHistory) h.pop_front();
  h.push_back(line);
  if (Sink()) Sink()(line);
}

void Debug::SetSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }
const std::deque<std::string>& Debug::history() { return History(); }
void Debug::ClearHistory() { History().clear(); }

namespace {
constexpr size_t kCheckEvery = 16 * 1024;  // bytes of log between looks at the free space
}

LogFile::LogFile(std::string path, size_t capBytes, uint64_t reserveBytes)
    : mPath(std::move(path)), mCap(capBytes), mReserve(reserveBytes) {
  Open();
}

LogFile::~LogFile() {
  if (mFd >= 0) ::close(mFd);
}

void LogFile::Open() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
  mSize = 0;
  // Checked before opening: truncating through a link would empty a file
  // elsewhere, and opening a device can have effects of its own.
  mRefused = FileSystem::Obstacle(mPath);
  if (!mRefused.empty()) {
    mRefused = mPath + " " + mRefused + "; it is left as it is";
    return;
  }
  // Not blocking: a FIFO put there must not stall the game. No link is
  // followed even if one came in since the check.
  int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    mRefused = mPath + " cannot be written (" + std::strerror(errno) + ")";
    return;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    mRefused = mPath + " is not a regular file; it is left as it is";
    return;
  }
  mFd = fd;
  mRoom = DiskHasRoom();
  mUnchecked = 0;
  if (!mRoom) {
    const std::string note = "log paused: the disk is nearly full, its space is kept for the saved game\n";
    if (::write(mFd, note.data(), note.size()) > 0) mSize = note.size();
  }
}

bool LogFile::DiskHasRoom() const {
  struct statvfs vfs;
  if (::fstatvfs(mFd, &vfs) != 0) return true;
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize >= mReserve;
}

void LogFile::Write(const std::string& line) {
  if (mFd < 0) return;
  const size_t bytes = line.size() + 1;
  mUnchecked += bytes;
  if (mUnchecked >= kCheckEvery) {
    mUnchecked = 0;
    mRoom = DiskHasRoom();
  }
  if (!mRoom) return;
  if (mSize > 0 && mSize + bytes > mCap) {
    const std::string old = mPath + ".1";
    struct stat st;
    // The older copy goes only when it is a file of ours.
    if (::lstat(old.c_str(), &st) != 0 || S_ISREG(st.st_mode)) std::rename(mPath.c_str(), old.c_str());
    Open();
    if (mFd < 0 || !mRoom) return;
  }
  std::string text = line + '\n';
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(mFd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk: the line is dropped, the game goes on
    done += static_cast<size_t>(n);
  }
  mSize += done;
}

}  // namespace sl
