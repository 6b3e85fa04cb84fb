/*
 * Passes the arguments after the program name to RunCommandLine, registering the SDL front end
 * first when built in.
 */
#include <string>
#include <vector>

#include "app/CommandLine.h"
#ifdef SWIPELEGION_HAVE_SDL
#include "frontends/sdl/SdlFrontEnd.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef SWIPELEGION_HAVE_SDL
  sl::SetFrontEndModes(sl::sdl::Modes());  // the window and the screenshot tool
#endif
  return sl::RunCommandLine(args);
}
