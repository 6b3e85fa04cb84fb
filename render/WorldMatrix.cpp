/*
 * Builds and composes affine placements, so that a hierarchy walk can carry one matrix down from
 * parent to child. The parent goes on the left: parent * Local(child) maps the child's space to
 * the parent's outer space.
 */
#include "render/WorldMatrix.h"

#include "platform/GameObject.h"

namespace sl::render {

WorldMatrix WorldMatrix::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  // Each column is where a scaled local axis lands after rotation, which applies scale first, then
  // rotation, then position.
  const Vector3 cx = rotation * Vector3{scale.x, 0, 0};
  const Vector3 cy = rotation * Vector3{0, scale.y, 0};
  const Vector3 cz = rotation * Vector3{0, 0, scale.z};
  WorldMatrix w;
  w.m[0][0] = cx.x, w.m[0][1] = cy.x, w.m[0][2] = cz.x, w.m[0][3] = position.x;
  w.m[1][0] = cx.y, w.m[1][1] = cy.y, w.m[1][2] = cz.y, w.m[1][3] = position.y;
  w.m[2][0] = cx.z, w.m[2][1] = cy.z, w.m[2][2] = cz.z, w.m[2][3] = position.z;
  return w;
}

WorldMatrix WorldMatrix::Local(const GameObject& obj) {
  return TRS(obj.localPosition(), obj.localRotation(), obj.localScale());
}

WorldMatrix WorldMatrix::operator*(const WorldMatrix& o) const {
  WorldMatrix r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      float v = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
      // The unstored bottom row counts as 0 0 0 1, so the left matrix's position enters only the
      // last column.
      if (j == 3) v += m[i][3];
      r.m[i][j] = v;
    }
  }
  return r;
}

Vector3 WorldMatrix::Point(Vector3 p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 WorldMatrix::Vector(Vector3 v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

}  // namespace sl::render
