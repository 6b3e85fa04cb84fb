// The draw list of one frame: the scene renderer's picture of the scene in
// the letterboxed viewport, or the test picture in builds that do not have
// the scene renderer yet. Shared by the window and the screenshot tool, so
// both draw the same thing.
#pragma once

#include "frontends/sdl/Viewport.h"
#include "render/DrawList.h"

#if __has_include("render/SceneRenderer.h")
#include "render/SceneRenderer.h"
#define SWIPELEGION_SCENE_RENDERER 1
#endif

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
  static bool HasSceneRenderer();

 private:
#ifdef SWIPELEGION_SCENE_RENDERER
  render::SceneRenderer mRenderer;
#endif
};

}  // namespace sl::sdl
