// Shared helpers of the test suites: a temporary folder and a reset of the
// game's process-wide state between cases.
#pragma once

#include <sys/resource.h>

#include <string>

namespace sl::test {

// A fresh empty folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return mPath; }
  std::string file(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

// Writes that would make a file larger than `bytes` fail as on a full disk
// (EFBIG), for the life of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit mOld{};
};

// Reads a whole file; empty when missing.
std::string ReadAll(const std::string& path);

// A shell command's exit code (-1 when it did not exit) and standard output.
struct ShellResult {
  int code = -1;
  std::string out;
};
ShellResult RunShell(const std::string& command);

// Clears what an earlier case left in the process, the one reset every case
// starts and ends with: the global event lists and the models.
void ResetGameState();

}  // namespace sl::test
