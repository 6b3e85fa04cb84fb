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
  std::string screenshot;     // --screenshot FILE: draw offscreen into this PNG and exit
  std::string script;         // --script FILE, before the screenshot
  int width = 0, height = 0;  // --size WxH of the window or the screenshot; 0: the front end's default
  bool stats = false;         // --stats: the window prints its frame times
  // --server URL: the game-services server. Without it only a window run
  // takes the one the build settings name; other runs stay off the network.
  std::string server;
};

// The window and the screenshot tool come from a front end that the
// executable links in (the game library has none); without one they are
// refused with a message.
struct FrontEndModes {
  int (*window)(const CommandLine&) = nullptr;
  int (*screenshot)(const CommandLine&) = nullptr;
};
void SetFrontEndModes(const FrontEndModes& modes);

// Exit codes: 0 done, 1 the game could not start, 2 a wrong argument.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace sl
