// The draw list of one frame: the scene renderer's picture of the scene in
// the letterboxed viewport. Shared by the window and the screenshot tool, so
// both draw the same thing.
#pragma once

#include "frontends/sdl/Viewport.h"
#include "render/DrawList.h"
#include "render/SceneRenderer.h"

namespace sl {
class Scene;
}

namespace sl::sdl {

class FrameSource {
 public:
  // Tells the game that its screen is the picture: its size in pixels. The UI
  // surface follows the screen, so hit tests land where things are drawn.
  static void ApplyViewport(const Viewport& viewport);
  // Fills `out` with the frame for an output of the viewport's size.
  void Build(Scene& scene, const Viewport& viewport, render::DrawList& out);

 private:
  render::SceneRenderer mRenderer;  // keeps its scratch lists from frame to frame
};

}  // namespace sl::sdl
