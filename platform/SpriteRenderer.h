// Draws a sprite in the world (tile faces, soldier shadows, bars). Holds
// what a front end needs: the sprite name, its tint, its size in world
// units and a sorting order. Game code only sets these.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class SpriteRenderer : public Component {
 public:
  std::string sprite;  // "ATLAS/NAME", or a shape name the renderer knows ("rounded", "circle")
  Color color = Color::white();
  Vector2 size{1, 1};  // world units before the object's scale
  int sortingOrder = 0;
  // Lies flat on the ground (x-z plane) instead of facing the camera.
  bool flat = false;
};

}  // namespace sl
