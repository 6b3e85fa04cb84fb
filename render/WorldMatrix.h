// An object's placement in world space as a 3x4 matrix (rotation and scale
// in the first three columns, position in the last). The renderer composes
// these while it walks the hierarchy once per frame, instead of asking every
// object for its world position (which walks up to the root each time).
// Composition matches GameObject::TransformPoint exactly, non-uniform scale
// under rotation included.
#pragma once

#include "platform/Math.h"

namespace sl {
class GameObject;
}

namespace sl::render {

struct WorldMatrix {
  float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

  // Position, rotation and scale of an object relative to its parent.
  static WorldMatrix TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  // The object's own local transform.
  static WorldMatrix Local(const GameObject& obj);

  WorldMatrix operator*(const WorldMatrix& o) const;
  Vector3 Point(Vector3 p) const;
  // A direction or offset: rotation and scale, no translation.
  Vector3 Vector(Vector3 v) const;
  Vector3 translation() const { return {m[0][3], m[1][3], m[2][3]}; }
};

}  // namespace sl::render
