// Draws the shapes that scene sprites name ("rect", "rounded", "circle",
// "capsule", "triangle", or an atlas sprite "ATLAS/NAME") into a draw list,
// in output pixels. Shared by the battlefield and the board, so a sprite
// renderer looks the same wherever it stands. Keeps its scratch points and
// the sprite lookups between frames.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "render/DrawList.h"

namespace sl {
struct Sprite;
}

namespace sl::render {

class ShapePainter {
 public:
  enum class Shape : uint8_t { Rect, Rounded, Circle, Capsule, Triangle, Sprite };

  static Shape Classify(const std::string& name);

  // A shape standing upright, centred at `centre`, `size` pixels wide and
  // high. `roundness` is the corner radius of "rounded" over the shorter side.
  void Upright(DrawList& out, const std::string& name, Color color, Vector2 centre, Vector2 size,
               float roundness = 0.25f);
  // A rectangle turned by `angle` radians (clockwise on screen) about its centre.
  void RotatedRect(DrawList& out, Vector2 centre, Vector2 size, float angle, Color color);
  // The atlas sprite of an "ATLAS/NAME" name, or nullptr.
  const Sprite* FindSprite(const std::string& name);

  // Reusable point buffer for polygons.
  std::vector<Vector2>& points() { return mPoints; }

 private:
  std::vector<Vector2> mPoints;
  std::unordered_map<std::string, const Sprite*> mSprites;
  size_t mAtlasCount = 0;
};

// Colour helpers used by the painters.
Color Scaled(Color c, float k);        // darker (k < 1) or lighter, alpha kept
Color WithAlpha(Color c, float alpha);  // alpha multiplied
Color Mix(Color a, Color b, float t);

}  // namespace sl::render
