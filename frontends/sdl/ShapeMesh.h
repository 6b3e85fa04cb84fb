// Triangles for the filled shapes of a draw list (rounded rectangles,
// circles and ellipses, polygons, thick lines), in output pixels, ready for
// SDL_RenderGeometry. Convex outlines get a one-pixel fringe that fades to
// transparent, so edges stay smooth at any window size without multisampling;
// other simple polygons are cut into triangles by ear clipping.
// Shapes append to one mesh, so a run of shapes is drawn in one call.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/Math.h"

namespace sl::sdl {

class ShapeMesh {
 public:
  void Clear();
  bool empty() const { return mIndices.empty(); }

  void FillRect(Rect topLeftRect, SDL_Color color);
  void RoundedRect(Rect topLeftRect, float radius, SDL_Color color);
  // The ellipse inside `box` (a circle when it is square).
  void Ellipse(Rect box, SDL_Color color);
  // Any simple polygon, either winding; fewer than three distinct points draw nothing.
  void Polygon(const Vector2* points, size_t count, SDL_Color color);
  void Line(Vector2 a, Vector2 b, float thickness, SDL_Color color);

  const std::vector<SDL_Vertex>& vertices() const { return mVertices; }
  const std::vector<int>& indices() const { return mIndices; }

  // Segments for a full turn of radius `r` that keep the outline within a quarter pixel.
  static int SegmentsFor(float r);
  static bool IsConvex(const std::vector<Vector2>& points);

  // The outlines the shapes are filled from (clockwise on screen); empty when there is nothing to draw.
  static void RoundedRectOutline(Rect r, float radius, std::vector<Vector2>& out);
  static void EllipseOutline(Rect box, std::vector<Vector2>& out);
  // Hairlines (thinner than a pixel) come back a pixel wide with `alphaScale` below 1.
  static void LineOutline(Vector2 a, Vector2 b, float thickness, std::vector<Vector2>& out, float& alphaScale);

 private:
  void Convex(const std::vector<Vector2>& points, SDL_Color color);
  void EarClip(const std::vector<Vector2>& points, SDL_Color color);
  int Vertex(Vector2 p, SDL_Color c);

  std::vector<SDL_Vertex> mVertices;
  std::vector<int> mIndices;
  std::vector<Vector2> mScratch;
  std::vector<Vector2> mOutline;
};

}  // namespace sl::sdl
