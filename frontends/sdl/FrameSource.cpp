/*
 * Hands the scene to the scene renderer at the output's size and keeps the game's screen size in
 * step with the picture.
 */
#include "frontends/sdl/FrameSource.h"

#include "platform/Scene.h"
#include "platform/Screen.h"

namespace sl::sdl {

void FrameSource::ApplyViewport(const Viewport& viewport) {
  if (viewport.width() <= 0 || viewport.height() <= 0) return;  // a minimised window keeps the last size
  // Calls with an unchanged size stop here.
  if (Screen::width() != viewport.width() || Screen::height() != viewport.height())
    Screen::SetSize(viewport.width(), viewport.height());
}

void FrameSource::Build(Scene& scene, const Viewport& viewport, render::DrawList& out) {
  mRenderer.Build(scene, Vector2{float(viewport.outputWidth()), float(viewport.outputHeight())}, out);
}

}  // namespace sl::sdl
