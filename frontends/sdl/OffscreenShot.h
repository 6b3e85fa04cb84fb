// The --screenshot tool: runs the game without a display for a number of
// frames (after an optional scripted session), draws the frame through the
// same painter as the window with SDL's software renderer into a surface,
// and writes it as a PNG. Lets tests and people look at the game on a
// machine without a screen.
#pragma once

#include <SDL.h>

#include <string>

#include "app/CommandLine.h"

namespace sl {
class GameApp;
}

namespace sl::sdl {

class OffscreenShot {
 public:
  static constexpr int kDefaultWidth = 720;
  static constexpr int kDefaultHeight = 1280;

  // Exit codes: 0 written, 1 the game could not start or the file not be written, 2 a bad script.
  static int Run(const CommandLine& cl);

  // Draws the current frame of `app` into a new surface of `width` x `height`; nullptr on failure.
  static SDL_Surface* Draw(GameApp& app, int width, int height, std::string& error);
};

}  // namespace sl::sdl
