/*
 * Turns a shape name, colour and size in pixels into draw list commands. Upright picks the command
 * by Classify, and a name that is no built-in shape goes through FindSprite's cache to an atlas
 * image. Triangles and turned rectangles are built in mPoints, the same buffer that points() lends
 * out, so either call overwrites what a caller left there.
 */
#include "render/ShapePainter.h"

#include <algorithm>
#include <cmath>

#include "platform/SpriteManager.h"

namespace sl::render {

Color Scaled(Color c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)}; }

// t is not clamped: a value outside 0 to 1 runs past a or b.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

ShapePainter::Shape ShapePainter::Classify(const std::string& name) {
  if (name == "rect") return Shape::Rect;
  if (name == "rounded") return Shape::Rounded;
  if (name == "circle") return Shape::Circle;
  if (name == "capsule") return Shape::Capsule;
  if (name == "triangle") return Shape::Triangle;
  return Shape::Sprite;
}

const Sprite* ShapePainter::FindSprite(const std::string& name) {
  // Atlases loaded after a miss make earlier misses stale.
  const size_t atlases = SpriteManager::Instance().AtlasDict().size();
  // The cache keeps misses as null pointers, so an unknown name is not searched for again each
  // frame. A changed atlas count drops the hits along with the misses.
  if (atlases != mAtlasCount) {
    mSprites.clear();
    mAtlasCount = atlases;
  }
  auto it = mSprites.find(name);
  if (it != mSprites.end()) return it->second;
  const Sprite* found = nullptr;
  const size_t slash = name.find('/');
  // The first slash splits the name: "A/b/c" asks atlas "A" for "b/c".
  if (slash != std::string::npos)
    found = SpriteManager::Instance().GetSprite(name.substr(0, slash), name.substr(slash + 1));
  else
    found = SpriteManager::Instance().GetSprite(name);
  mSprites.emplace(name, found);
  return found;
}

void ShapePainter::Upright(DrawList& out, const std::string& name, Color color, Vector2 centre, Vector2 size,
                           float roundness) {
  // Written as !(x > 0) so that a NaN size is rejected along with zero and negative ones.
  if (color.a <= 0 || !(size.x > 0) || !(size.y > 0)) return;
  const Rect r{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
  const float shorter = std::min(size.x, size.y);
  switch (Classify(name)) {
    case Shape::Rect: out.FillRect(r, color); return;
    // The radius follows the shorter side: 40 x 20 at roundness 0.25 gives 5 pixels.
    case Shape::Rounded: out.RoundedRect(r, shorter * roundness, color); return;
    case Shape::Circle: out.Circle(r, color); return;
    case Shape::Capsule: out.RoundedRect(r, shorter * 0.5f, color); return;
    case Shape::Triangle:
      // The apex is at the top centre, as y grows downwards.
      mPoints.clear();
      mPoints.push_back({centre.x, r.y});
      mPoints.push_back({r.x + r.width, r.y + r.height});
      mPoints.push_back({r.x, r.y + r.height});
      out.Polygon(mPoints, color);
      return;
    case Shape::Sprite:
      if (const Sprite* s = FindSprite(name)) {
        out.Sprite(s->image, s->rect, r, color);
      } else {
        out.RoundedRect(r, shorter * roundness, color);  // a name nobody knows still shows where it stands
      }
      return;
  }
}

void ShapePainter::RotatedRect(DrawList& out, Vector2 centre, Vector2 size, float angle, Color color) {
  if (color.a <= 0) return;
  const float c = std::cos(angle), s = std::sin(angle);
  // ax and ay run from the centre to the middle of two adjacent sides. A size of 10 x 40 turned by
  // a quarter gives ax = (0, 5) and ay = (-20, 0), so it lies 40 wide and 10 high. The corners
  // below go round the outline in order; swapping two would make its sides cross.
  const Vector2 ax{c * size.x * 0.5f, s * size.x * 0.5f};
  const Vector2 ay{-s * size.y * 0.5f, c * size.y * 0.5f};
  mPoints.clear();
  mPoints.push_back(centre - ax - ay);
  mPoints.push_back(centre + ax - ay);
  mPoints.push_back(centre + ax + ay);
  mPoints.push_back(centre - ax + ay);
  out.Polygon(mPoints, color);
}

}  // namespace sl::render
