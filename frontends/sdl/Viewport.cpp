/*
 * Places the picture inside the output once, at construction, and converts points between the two
 * by shifting x and flipping y about the picture's bottom edge.
 */
#include "frontends/sdl/Viewport.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "render/SceneRenderer.h"

namespace sl::sdl {

Viewport::Viewport(int width, int height) : mOutputWidth(std::max(width, 0)), mOutputHeight(std::max(height, 0)) {
  // An empty output leaves the picture at zero size, and scale() then falls back to 1.
  if (mOutputWidth == 0 || mOutputHeight == 0) return;
  // The scene renderer places the picture; input must agree with it to the pixel.
  const Rect r = render::SceneRenderer::Viewport({float(mOutputWidth), float(mOutputHeight)});
  mX = static_cast<int>(r.x);
  mY = static_cast<int>(r.y);
  mWidth = static_cast<int>(r.width);
  mHeight = static_cast<int>(r.height);
}

float Viewport::scale() const { return mWidth > 0 ? float(mWidth) / Canvas::kReferenceWidth : 1.0f; }

// With mY = 0 and mHeight = 800, output y 800 becomes screen y 0.
Vector2 Viewport::OutputToScreen(Vector2 output) const {
  return {output.x - float(mX), float(mY + mHeight) - output.y};
}

Vector2 Viewport::ScreenToOutput(Vector2 screen) const {
  return {screen.x + float(mX), float(mY + mHeight) - screen.y};
}

}  // namespace sl::sdl
