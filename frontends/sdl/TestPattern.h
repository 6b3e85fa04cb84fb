// A stand-in picture for builds without the scene renderer: the layout of the
// game (heads-up bar, battlefield, the 4x4 board) in flat shapes, a sprite
// from the GUI atlas and texts in Latin and Chinese, so every kind of draw
// command and the letterbox can be checked in a window or a screenshot.
#pragma once

#include "frontends/sdl/Viewport.h"
#include "render/DrawList.h"

namespace sl::sdl {

class TestPattern {
 public:
  // `time` in seconds moves a marker, so a running window shows that frames advance.
  static void Build(const Viewport& viewport, double time, render::DrawList& out);
};

}  // namespace sl::sdl
