// The desktop front end's entry points for the command line: the window
// (play with mouse, touch or keys, with sound) and the offscreen screenshot
// tool. The executable installs them with sl::SetFrontEndModes.
#pragma once

#include "app/CommandLine.h"

namespace sl::sdl {

// Plays in a window until it is closed; 1 when there is no display.
int RunWindow(const CommandLine& cl);
// Runs --frames N frames (after --script FILE) offscreen and writes --screenshot FILE.
int RunScreenshot(const CommandLine& cl);

inline FrontEndModes Modes() { return {&RunWindow, &RunScreenshot}; }

}  // namespace sl::sdl
