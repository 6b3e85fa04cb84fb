/*
 * Hands both command-line modes on to the classes that run them, passing back their results.
 */
#include "frontends/sdl/SdlFrontEnd.h"

#include "frontends/sdl/OffscreenShot.h"
#include "frontends/sdl/WindowFrontEnd.h"

namespace sl::sdl {

int RunWindow(const CommandLine& cl) { return WindowFrontEnd::Run(cl); }
int RunScreenshot(const CommandLine& cl) { return OffscreenShot::Run(cl); }

}  // namespace sl::sdl
