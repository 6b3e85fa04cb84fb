/*
 * Turns filled shapes into one growing list of coloured vertices and triangle indices. Curved
 * shapes and lines first write an outline to mOutline; Polygon copies it, cleaned, to mScratch and
 * passes it to Convex, which adds a soft edge, or to EarClip, which does not. Plain rectangles
 * skip that path. Shapes pile up until Clear, so each one offsets its indices by the vertex count
 * at its start.
 */
#include "frontends/sdl/ShapeMesh.h"

#include <algorithm>
#include <cmath>

namespace sl::sdl {
namespace {

float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive when the points run clockwise on screen (y down), so (0,0), (2,0), (2,1),
// (0,1) gives 2. The callers use the sign to cope with either winding.
float SignedArea(const std::vector<Vector2>& p) {
  float area = 0;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) area += Cross(p[j], p[i]);
  return area * 0.5f;
}

// Drops repeated and non-finite points; a closing point equal to the first goes too.
void Clean(const Vector2* in, size_t n, std::vector<Vector2>& out) {
  out.clear();
  for (size_t i = 0; i < n; ++i) {
    const Vector2 p = in[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    // Compares with the last point kept, not the last one read; points less than 0.001 pixel apart
    // merge, since a side without length has no direction for Convex.
    if (!out.empty() && (out.back() - p).sqrMagnitude() < 1e-6f) continue;
    out.push_back(p);
  }
  while (out.size() > 1 && (out.front() - out.back()).sqrMagnitude() < 1e-6f) out.pop_back();
}

// Mixed signs mean the point is on the outer side of some edge. A point exactly on an edge counts
// as inside, and either winding works.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  const float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

void ShapeMesh::Clear() {
  mVertices.clear();
  mIndices.clear();
}

int ShapeMesh::SegmentsFor(float r) {
  // Written as a negation so that a NaN radius also ends here.
  if (!(r > 0.5f)) return 8;
  // A chord over angle s leaves the circle by r * (1 - cos(s / 2)); setting that to 0.25 gives
  // this step. Radius 100 gives a step of about 0.141 and so 45 segments.
  const float step = 2.0f * std::acos(std::max(0.0f, 1.0f - 0.25f / r));
  return std::clamp(static_cast<int>(std::ceil(2.0f * kPi / std::max(step, 1e-3f))), 8, 256);
}

bool ShapeMesh::IsConvex(const std::vector<Vector2>& p) {
  if (p.size() < 3) return false;
  int sign = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    const float z = Cross(b - a, c - b);
    // Nearly straight corners have no reliable sign and are passed over.
    if (std::abs(z) < 1e-6f) continue;
    const int s = z > 0 ? 1 : -1;
    if (sign && s != sign) return false;
    sign = s;
  }
  // A star drawn with every turn the same way winds twice; its area betrays it.
  float turn = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    turn += std::atan2(Cross(b - a, c - b), Vector2::Dot(b - a, c - b));
  }
  // One trip round turns through 2 pi and a five-pointed star through 4 pi, so the limit of 3 pi
  // separates them. The sign is still 0 when all points lie on one line.
  return sign != 0 && std::abs(turn) < 2.0f * kPi * 1.5f;
}

int ShapeMesh::Vertex(Vector2 p, SDL_Color c) {
  SDL_Vertex v{};
  v.position = {p.x, p.y};
  v.color = c;
  mVertices.push_back(v);
  return static_cast<int>(mVertices.size()) - 1;
}

// Stores two vertices per corner: the solid one at base + 2i and the transparent one at base + 2i
// + 1. Needs the cleaned convex outline that Polygon provides. A square gives 8 vertices and 10
// triangles, 2 for the body and 8 for the fringe.
void ShapeMesh::Convex(const std::vector<Vector2>& p, SDL_Color color) {
  const size_t n = p.size();
  const float orient = SignedArea(p) > 0 ? 1.0f : -1.0f;
  // Keeps the colour and drops only the alpha, so the fringe fades without shifting towards black.
  SDL_Color clear = color;
  clear.a = 0;
  const int base = static_cast<int>(mVertices.size());
  // Each corner moves half a pixel in (the solid part) and half a pixel out (the fringe).
  for (size_t i = 0; i < n; ++i) {
    const Vector2 prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
    const Vector2 e0 = (cur - prev).normalized(), e1 = (next - cur).normalized();
    // The normals point outwards for either winding because of orient.
    const Vector2 n0{e0.y * orient, -e0.x * orient}, n1{e1.y * orient, -e1.x * orient};
    Vector2 m = (n0 + n1).normalized();
    // Dividing by this cosine moves both adjoining sides by exactly half a pixel: a right angle
    // has 0.707, so its corner moves 1.414 times as far. The floor of 0.5 caps the factor at 2.
    const float cosHalf = Vector2::Dot(m, n0);
    m = m * (1.0f / std::max(cosHalf, 0.5f));  // miter, limited at sharp corners
    Vertex(cur - m * 0.5f, color);
    Vertex(cur + m * 0.5f, clear);
  }
  // A fan from the first inner vertex covers the body only because the outline is convex.
  for (size_t i = 1; i + 1 < n; ++i) {
    mIndices.push_back(base);
    mIndices.push_back(base + static_cast<int>(2 * i));
    mIndices.push_back(base + static_cast<int>(2 * (i + 1)));
  }
  for (size_t i = 0; i < n; ++i) {
    const int in0 = base + static_cast<int>(2 * i), out0 = in0 + 1;
    const int in1 = base + static_cast<int>(2 * ((i + 1) % n)), out1 = in1 + 1;
    mIndices.insert(mIndices.end(), {in0, out0, out1, in0, out1, in1});
  }
}

// Cuts off one corner at a time whose triangle holds no other remaining point. Each cut adds a
// triangle and drops a point, so a simple polygon of n points ends as n - 2 triangles.
void ShapeMesh::EarClip(const std::vector<Vector2>& p, SDL_Color color) {
  const int base = static_cast<int>(mVertices.size());
  for (Vector2 v : p) Vertex(v, color);
  // Holds the corners not yet cut as indices into p, which are also vertex offsets from base.
  std::vector<int> ring(p.size());
  for (size_t i = 0; i < p.size(); ++i) ring[i] = static_cast<int>(i);
  const float orient = SignedArea(p) > 0 ? 1.0f : -1.0f;
  // A polygon that is not simple can leave no ear; the guard ends the loop then.
  for (size_t guard = 0; ring.size() > 3 && guard < p.size() * p.size(); ++guard) {
    bool cut = false;
    for (size_t i = 0; i < ring.size(); ++i) {
      const int ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i], ic = ring[(i + 1) % ring.size()];
      const Vector2 a = p[ia], b = p[ib], c = p[ic];
      if (Cross(b - a, c - b) * orient <= 0) continue;  // a reflex corner is no ear
      bool inside = false;
      for (int other : ring)
        if (other != ia && other != ib && other != ic && InTriangle(p[other], a, b, c)) {
          inside = true;
          break;
        }
      if (inside) continue;
      mIndices.insert(mIndices.end(), {base + ia, base + ib, base + ic});
      ring.erase(ring.begin() + static_cast<long>(i));
      cut = true;
      break;
    }
    if (!cut) break;
  }
  // Runs only when the cutting got down to the last triangle; after an early stop the triangles
  // already cut stay in the mesh.
  if (ring.size() == 3) mIndices.insert(mIndices.end(), {base + ring[0], base + ring[1], base + ring[2]});
}

void ShapeMesh::Polygon(const Vector2* points, size_t count, SDL_Color color) {
  // The points may be mOutline's own data, which is why the cleaned copy goes to a separate
  // buffer.
  Clean(points, count, mScratch);
  if (mScratch.size() < 3 || std::abs(SignedArea(mScratch)) < 1e-4f) return;
  if (IsConvex(mScratch))
    Convex(mScratch, color);
  else
    EarClip(mScratch, color);
}

void ShapeMesh::FillRect(Rect r, SDL_Color color) {
  if (!(r.width > 0 && r.height > 0)) return;
  // Plain rectangles keep hard edges: they are mostly panels and bars on pixel bounds.
  const int base = static_cast<int>(mVertices.size());
  Vertex({r.x, r.y}, color);
  Vertex({r.x + r.width, r.y}, color);
  Vertex({r.x + r.width, r.y + r.height}, color);
  Vertex({r.x, r.y + r.height}, color);
  mIndices.insert(mIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void ShapeMesh::RoundedRectOutline(Rect r, float radius, std::vector<Vector2>& pts) {
  pts.clear();
  if (!(r.width > 0 && r.height > 0)) return;
  // A radius that is not finite gives square corners, and half the shorter side is the most that
  // fits without the arcs overlapping.
  radius = std::clamp(std::isfinite(radius) ? radius : 0.0f, 0.0f, std::min(r.width, r.height) * 0.5f);
  if (radius < 0.5f) {
    pts = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    return;
  }
  // With at least two steps a rounded outline has 12 points or more, so RoundedRect can take
  // exactly 4 points to mean square corners.
  const int steps = std::max(2, SegmentsFor(radius) / 4);
  pts.reserve(4 * (steps + 1));
  const Vector2 centres[4] = {{r.x + r.width - radius, r.y + radius},
                              {r.x + r.width - radius, r.y + r.height - radius},
                              {r.x + radius, r.y + r.height - radius},
                              {r.x + radius, r.y + radius}};
  // Corners clockwise on screen (y down): top-right, bottom-right, bottom-left, top-left.
  const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
  for (int corner = 0; corner < 4; ++corner)
    for (int s = 0; s <= steps; ++s) {
      const float a = starts[corner] + (kPi / 2) * float(s) / float(steps);
      pts.push_back(centres[corner] + Vector2{std::cos(a), std::sin(a)} * radius);
    }
}

void ShapeMesh::EllipseOutline(Rect box, std::vector<Vector2>& pts) {
  pts.clear();
  if (!(box.width > 0 && box.height > 0)) return;
  const float rx = box.width * 0.5f, ry = box.height * 0.5f;
  const Vector2 c{box.x + rx, box.y + ry};
  // The larger radius sets the count, so the long axis stays smooth too.
  const int n = SegmentsFor(std::max(rx, ry));
  pts.resize(n);
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * float(i) / float(n);
    pts[i] = c + Vector2{std::cos(a) * rx, std::sin(a) * ry};
  }
}

void ShapeMesh::LineOutline(Vector2 a, Vector2 b, float thickness, std::vector<Vector2>& pts, float& alphaScale) {
  pts.clear();
  alphaScale = 1;
  if (!std::isfinite(thickness) || thickness <= 0) return;
  const Vector2 d = (b - a).normalized();
  if (d.sqrMagnitude() == 0) return;
  // Hairlines keep a pixel's width and fade instead.
  if (thickness < 1) {
    alphaScale = thickness;
    thickness = 1;
  }
  // Half the thickness to either side, with flat ends: (0,0) to (10,0) at thickness 4 has corners
  // at y = 2 and y = -2 and is no longer than the line.
  const Vector2 n = Vector2{-d.y, d.x} * (thickness * 0.5f);
  pts = {a + n, b + n, b - n, a - n};
}

void ShapeMesh::RoundedRect(Rect r, float radius, SDL_Color color) {
  RoundedRectOutline(r, radius, mOutline);
  if (mOutline.size() == 4) {
    FillRect(r, color);
    return;
  }
  Polygon(mOutline.data(), mOutline.size(), color);
}

void ShapeMesh::Ellipse(Rect box, SDL_Color color) {
  EllipseOutline(box, mOutline);
  Polygon(mOutline.data(), mOutline.size(), color);
}

void ShapeMesh::Line(Vector2 a, Vector2 b, float thickness, SDL_Color color) {
  float alphaScale = 1;
  LineOutline(a, b, thickness, mOutline, alphaScale);
  color.a = static_cast<Uint8>(std::lround(color.a * alphaScale));
  Polygon(mOutline.data(), mOutline.size(), color);
}

}  // namespace sl::sdl
