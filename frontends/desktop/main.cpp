// The desktop program: the command line, with the SDL window and screenshot
// tool when the build has them.
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/HttpTransport.h"
#ifdef SWIPELEGION_HAVE_CURL
#include "frontends/desktop/CurlTransport.h"
#endif
#ifdef SWIPELEGION_HAVE_SDL
#include "frontends/sdl/SdlFrontEnd.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef SWIPELEGION_HAVE_SDL
  sl::SetFrontEndModes(sl::sdl::Modes());  // the window and the screenshot tool
#endif
#ifdef SWIPELEGION_HAVE_CURL
  // Idle until the game goes online (its worker starts with the first request).
  sl::HttpTransport::Install(std::make_unique<sl::CurlTransport>());
#endif
  const int code = sl::RunCommandLine(args);
  sl::HttpTransport::Install(nullptr);  // stops the worker before the process ends
  // A run that lost a save says so in its exit code too.
  return code == 0 && sl::SaveStatus::AnyFailed() ? 1 : code;
}
