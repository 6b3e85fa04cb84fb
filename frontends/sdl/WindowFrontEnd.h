// The game in a desktop window: a portrait, resizable window whose picture
// is letterboxed to 9:16, drawn every frame through the draw-list painter
// (through a graphics card's renderer, else straight into the window's
// surface) at a pace the loop keeps itself; pointer, touch and keyboard input; synthesised sound; pause on
// focus loss or minimising; quit (with the preference flush) on the close
// button, Ctrl+Q, SIGINT or SIGTERM.
#pragma once

#include "app/CommandLine.h"

namespace sl::sdl {

class WindowFrontEnd {
 public:
  static constexpr int kDefaultWidth = 450;
  static constexpr int kDefaultHeight = 800;
  static constexpr int kMinimumWidth = 180;
  static constexpr int kMinimumHeight = 320;
  static constexpr float kMaxFrameTime = 0.1f;  // longer gaps (a debugger, a drag of the window) count as this

  // Exit codes as the command line's: 0 closed, 1 no display or the game could not start.
  static int Run(const CommandLine& cl);
};

}  // namespace sl::sdl
