// The letterboxed portrait picture inside a window or image: the largest 9:16
// rectangle centred in the output, and the conversions between output pixels
// (origin top-left, what SDL reports), the game's screen pixels (origin
// bottom-left, relative to the picture) and UI surface units (720x1280).
// The game is told that its screen is the picture, so UI hit testing and
// swipes line up with what is drawn.
#pragma once

#include "platform/Math.h"

namespace sl::sdl {

class Viewport {
 public:
  static constexpr float kAspect = 9.0f / 16.0f;  // width over height, as the scene renderer draws

  Viewport() = default;
  // The picture for an output of `width` x `height` pixels.
  Viewport(int width, int height);

  int outputWidth() const { return mOutputWidth; }
  int outputHeight() const { return mOutputHeight; }
  // The picture in output pixels, origin top-left.
  int x() const { return mX; }
  int y() const { return mY; }
  int width() const { return mWidth; }
  int height() const { return mHeight; }
  // Screen pixels per UI surface unit.
  float scale() const;

  // Output pixels (top-left origin) to screen pixels (bottom-left origin, picture-relative).
  Vector2 OutputToScreen(Vector2 output) const;
  Vector2 ScreenToOutput(Vector2 screen) const;
  // UI surface units (bottom-left origin) to screen pixels.
  Vector2 SurfaceToScreen(Vector2 surface) const { return surface * scale(); }

 private:
  int mOutputWidth = 0, mOutputHeight = 0;
  int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
};

}  // namespace sl::sdl
