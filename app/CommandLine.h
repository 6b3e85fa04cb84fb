// The command line of the swipelegion executable: parsing into options and
// running the chosen mode. Kept out of main() so tests can drive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sl {

struct CommandLine {
  bool headless = false;
  std::optional<int64_t> frames;  // headless: frames to run; empty: until interrupted
  std::string dataDir;
  std::optional<uint64_t> seed;
  bool verbose = false;
};

// Exit codes: 0 done, 1 the game could not start, 2 a wrong argument.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace sl
