// Writes an SDL surface as a PNG file, atomically: the image is encoded in
// memory and the file replaced in one rename, so a screenshot is either the
// old file or the whole new one.
#pragma once

#include <SDL.h>

#include <string>

namespace sl::sdl {

class PngFile {
 public:
  // False with a reason when encoding or writing fails.
  static bool Write(SDL_Surface* surface, const std::string& path, std::string& error);
  // The PNG bytes of `surface`; empty on failure.
  static std::string Encode(SDL_Surface* surface);
};

}  // namespace sl::sdl
