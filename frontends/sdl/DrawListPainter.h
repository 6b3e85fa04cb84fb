// Executes a draw list on an SDL renderer: the one place where the picture
// that the scene renderer describes becomes pixels, the same for the window
// and for offscreen screenshots. Shapes become triangles (runs of shapes go
// out in one call), sprites are copies from atlas textures tinted by colour,
// texts go through the text painter, clips nest by intersection.
//
// Given the surface that a software renderer draws into, everything but the
// clear is drawn straight into it by the surface raster instead (in order with
// what SDL still has queued): SDL's software triangles and its tinted,
// blended blits are far too slow for a frame of them.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "frontends/sdl/ShapeMesh.h"
#include "frontends/sdl/SpriteTextures.h"
#include "frontends/sdl/SurfaceRaster.h"
#include "frontends/sdl/TextPainter.h"
#include "render/DrawList.h"

namespace sl::sdl {

class DrawListPainter {
 public:
  explicit DrawListPainter(SDL_Renderer* renderer, SDL_Surface* softwareTarget = nullptr);
  ~DrawListPainter();

  // The software renderer's surface changed (a resized window); ignored without a raster.
  void SetSoftwareTarget(SDL_Surface* surface);
  bool drawsIntoSurface() const { return mRaster != nullptr; }

  // Draws every command in list order over what the renderer holds (no clear, no present).
  void Paint(const render::DrawList& list);

  TextPainter& text() { return mText; }
  SpriteTextures& sprites() { return mSprites; }

  static SDL_Color ToSdl(Color c);

 private:
  void FlushShapes();
  // Before the raster writes pixels, SDL's queued commands must be on the surface.
  void SyncForRaster();
  void ApplyClip();
  void Sprite(const render::DrawCmd& cmd);
  void PushClip(Rect r);
  void PopClip();

  SDL_Renderer* mRenderer;
  std::unique_ptr<SurfaceRaster> mRaster;  // before the painters that draw through it
  ShapeMesh mMesh;
  SpriteTextures mSprites;
  TextPainter mText;
  std::vector<SDL_Rect> mClips;
  std::vector<Vector2> mOutline;
  bool mQueued = false;  // SDL holds commands not yet on the surface
};

}  // namespace sl::sdl
