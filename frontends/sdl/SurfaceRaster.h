// Fills shapes straight into a 32-bit surface, with anti-aliased edges: the
// shape path of the software renderer (screenshots, tests). SDL's software
// renderer blends every triangle of SDL_RenderGeometry through a temporary
// surface of the triangle's bounding box, which makes a frame of a few
// hundred rounded rectangles and circles cost tens of milliseconds; a
// scanline fill touches each covered pixel once.
//
// Circles, ellipses and rounded rectangles are filled from their distance to
// the edge (a one-pixel ramp), so only the pixels along the outline cost more
// than a plain fill. Other outlines: coverage exact across a pixel row and
// sampled on four lines down it, filled by the even-odd rule, so convex and
// concave outlines take the same path. Plain rectangles keep hard edges, as
// in the mesh path. Sprites and texts are copied in here too (SDL's blits that
// blend and tint cost several times more).
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/Math.h"

namespace sl::sdl {

class SurfaceRaster {
 public:
  static constexpr int kSubRows = 4;

  // Surfaces of 32-bit pixels with red, green and blue in bytes 2, 1, 0 (ARGB8888, RGB888).
  static bool Supports(const SDL_Surface* surface);

  explicit SurfaceRaster(SDL_Surface* target);
  // Draws into another surface of a supported format from now on (a resized window's).
  void Retarget(SDL_Surface* target);
  SDL_Surface* target() const { return mTarget; }

  // Later fills stay inside `clip` (and the surface); an empty clip hides them.
  void SetClip(const SDL_Rect& clip);
  void ResetClip();

  // Pixels whose centre lies in `r` (output pixels, origin top-left).
  void FillRect(Rect r, SDL_Color color);
  void FillRoundedRect(Rect r, float radius, SDL_Color color);
  // The ellipse inside `box`.
  void FillEllipse(Rect box, SDL_Color color);
  // The outline filled by the even-odd rule; fewer than three points fill nothing.
  void FillPolygon(const Vector2* points, size_t count, SDL_Color color);
  // Copies `from` of an ARGB8888 image (straight alpha) to (x, y) pixel for pixel,
  // its colour multiplied by `tint` and its alpha by the tint's.
  void Blit(const SDL_Surface* image, const SDL_Rect& from, int x, int y, SDL_Color tint);

 private:
  void BlendRun(Uint32* row, int x0, int x1, SDL_Color color, unsigned alpha);
  // Blends pixel x of `row` with the colour at `coverage` (0..1).
  void BlendPixel(Uint32* row, int x, SDL_Color color, float coverage);
  Uint32* Row(int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(mTarget->pixels) + y * mTarget->pitch); }
  // Rows [y0, y1) of the shape's box, within the clip; false when nothing is left.
  bool ClipBox(float left, float top, float right, float bottom, int& x0, int& y0, int& x1, int& y1) const;
  void Accumulate(float a, float b, int lo, int hi, int base);

  SDL_Surface* mTarget;
  bool mHasAlpha;
  SDL_Rect mClip;
  struct Edge {
    float x0, y0, y1, dxdy;  // x at y0; y0 < y1
  };
  std::vector<Edge> mEdges;   // sorted by their top
  std::vector<const Edge*> mActive;
  std::vector<float> mCover;  // coverage of the current row's pixels, from the shape's left edge
  std::vector<float> mCross;  // x of the outline's crossings on one sampling line
  std::vector<float> mSpans;  // per sampling line: left, right (rows with two crossings)
};

}  // namespace sl::sdl
