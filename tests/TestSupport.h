// Shared helpers of the test suites: a temporary folder and a reset of the
// game's process-wide state between cases.
#pragma once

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

// Reads a whole file; empty when missing.
std::string ReadAll(const std::string& path);

}  // namespace sl::test
