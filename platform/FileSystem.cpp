/*
 * Keeps the game's files under one folder and replaces them so that a failed write leaves the
 * previous contents in place. The folder is settled on first use unless it was set before, and is
 * created at that moment. A write goes through a sibling temporary file, and the listener hears of
 * it only after the rename has succeeded. Failures are reported through return values.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    // write() may take only part of the data, so the loop resumes at the first unwritten byte.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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

bool FileSystem::ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

bool FileSystem::WriteFileAtomic(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (gFailBeforeRename) return false;
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  std::string dir = std::filesystem::path(path).parent_path().string();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  if (gWriteListener) gWriteListener(path);
  return true;
}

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

}  // namespace sl
