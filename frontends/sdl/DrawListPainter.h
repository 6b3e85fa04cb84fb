// Executes a draw list on an SDL renderer: the one place where the picture
// that the scene renderer describes becomes pixels, the same for the window
// and for offscreen screenshots. Shapes become triangles (runs of shapes go
// out in one call), sprites are copies from atlas textures tinted by colour,
// texts go through the text painter, clips nest by intersection.
#pragma once

#include <SDL.h>

#include <vector>

#include "frontends/sdl/ShapeMesh.h"
#include "frontends/sdl/SpriteTextures.h"
#include "frontends/sdl/TextPainter.h"
#include "render/DrawList.h"

namespace sl::sdl {

class DrawListPainter {
 public:
  explicit DrawListPainter(SDL_Renderer* renderer);

  // Draws every command in list order over what the renderer holds (no clear, no present).
  void Paint(const render::DrawList& list);

  TextPainter& text() { return mText; }
  SpriteTextures& sprites() { return mSprites; }

  static SDL_Color ToSdl(Color c);

 private:
  void FlushShapes();
  void Sprite(const render::DrawCmd& cmd);
  void PushClip(Rect r);
  void PopClip();

  SDL_Renderer* mRenderer;
  ShapeMesh mMesh;
  SpriteTextures mSprites;
  TextPainter mText;
  std::vector<SDL_Rect> mClips;
};

}  // namespace sl::sdl
