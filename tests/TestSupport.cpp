/*
 * Backs the suites' shared helpers and, just by being linked in, registers a gtest environment
 * that installs the game's handles before the first test runs. TempDir and FileSizeLimit tie a
 * folder and a process-wide limit to a scope, while RunShell captures a command's output and exit
 * code.
 */
#include "tests/TestSupport.h"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/GameApp.h"
#include "app/GameEntry.h"

namespace sl::test {
namespace {

// The game's programs hand the screens and the leaderboard to the model and
// the battle before anything runs; every test binary does the same.
class GameHandlesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InstallGameHandles(); }
};
// Registered during static initialisation, before RUN_ALL_TESTS; gtest takes ownership of the
// environment and deletes it.
[[maybe_unused]] const ::testing::Environment* const kGameHandles =
    ::testing::AddGlobalTestEnvironment(new GameHandlesEnvironment);

}  // namespace

TempDir::TempDir() {
  // mkdtemp fills in the X's in place, so it needs a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "swipelegion-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  mPath = made ? made : tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &mOld);
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit lim = mOld;
  // Only the soft limit drops; the hard limit stays, so the destructor may raise it again without
  // privileges.
  lim.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &mOld); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ShellResult RunShell(const std::string& command) {
  ShellResult r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 1 << 16> buf;
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
  const int status = ::pclose(p);
  // A shell ended by a signal has no exit status to extract, hence -1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void ResetGameState() { GameApp::ResetProcessState(); }

}  // namespace sl::test
