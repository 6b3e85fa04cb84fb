#include "render/Camera.h"

#include <cmath>

namespace sl::render {

namespace {

// Behind the player's base, high above the field, looking just past its
// middle: the player's line lands near the band's bottom, the enemy's base
// and bar below the countdown that hangs from the heads-up bar, and the
// player's bar between its base and the soldiers in front of it rather than
// over them.
constexpr Vector3 kDefaultEye{0, 17, -22};
constexpr Vector3 kDefaultTarget{0, 0, 3};
constexpr float kDefaultFov = 36;

}  // namespace

Camera::Camera() { SetPose(kDefaultEye, kDefaultTarget, kDefaultFov); }

void Camera::SetPose(Vector3 eye, Vector3 target, float fovDegrees) {
  mEye = eye;
  Vector3 f = (target - eye).normalized();
  if (f.sqrMagnitude() < 1e-12f) f = Vector3::forward();
  Vector3 r = Vector3::Cross(Vector3::up(), f).normalized();
  if (r.sqrMagnitude() < 1e-12f) r = Vector3::right();  // looking straight down or up
  mForward = f;
  mRight = r;
  mUp = Vector3::Cross(f, r);
  const float halfFov = std::fmin(std::fmax(fovDegrees, 1.0f), 170.0f) * 0.5f * kDeg2Rad;
  mFocal = (kBandBottom - kBandTop) * 0.5f / std::tan(halfFov);
}

void Camera::SetViewport(Rect viewport) {
  mViewport = viewport;
  mLayoutScale = viewport.width > 0 ? viewport.width / kLayoutWidth : 1;
  mLayoutHeight = viewport.width > 0 ? std::fmax(kLayoutHeight, viewport.height / mLayoutScale) : kLayoutHeight;
}

Rect Camera::band() const {
  return {mViewport.x, mViewport.y + kBandTop * mLayoutScale, mViewport.width,
          (bandBottom() - kBandTop) * mLayoutScale};
}

Vector3 Camera::ToView(Vector3 world) const {
  const Vector3 d = world - mEye;
  return {Vector3::Dot(d, mRight), Vector3::Dot(d, mUp), Vector3::Dot(d, mForward)};
}

Vector2 Camera::ViewToOutput(Vector3 v) const {
  const float z = v.z > kNear * 0.5f ? v.z : kNear * 0.5f;
  const float lx = kLayoutWidth * 0.5f + mFocal * v.x / z;
  const float ly = (kBandTop + bandBottom()) * 0.5f - mFocal * v.y / z;
  return LayoutToOutput({lx, ly});
}

Vector2 Camera::LayoutToOutput(Vector2 layout) const {
  return {mViewport.x + layout.x * mLayoutScale, mViewport.y + layout.y * mLayoutScale};
}

Camera::Projected Camera::Project(Vector3 world) const {
  const Vector3 v = ToView(world);
  Projected p;
  p.depth = v.z;
  p.visible = v.z >= kNear;
  p.point = ViewToOutput(v);
  p.scale = PixelsPerUnit(v.z);
  return p;
}

float Camera::Depth(Vector3 world) const { return Vector3::Dot(world - mEye, mForward); }

float Camera::PixelsPerUnit(float depth) const {
  return mFocal * mLayoutScale / (depth > kNear ? depth : kNear);
}

float Camera::GroundSqueeze(Vector3 world) const {
  const Vector3 d = mEye - world;
  const float len = d.magnitude();
  if (len < 1e-6f) return 1;
  return std::fabs(d.y) / len;
}

void Camera::ProjectPolygon(const Vector3* points, int count, std::vector<Vector2>& out) const {
  out.clear();
  if (count < 3) return;
  // Cut the polygon where it crosses the near plane (one plane of Sutherland-Hodgman).
  mClipped.clear();
  for (int i = 0; i < count; ++i) {
    const Vector3 a = ToView(points[i]);
    const Vector3 b = ToView(points[(i + 1) % count]);
    const bool aIn = a.z >= kNear, bIn = b.z >= kNear;
    if (aIn) mClipped.push_back(a);
    if (aIn != bIn) {
      const float t = (kNear - a.z) / (b.z - a.z);
      mClipped.push_back(Vector3::Lerp(a, b, t));
    }
  }
  if (mClipped.size() < 3) return;
  for (const Vector3& v : mClipped) out.push_back(ViewToOutput(v));
}

}  // namespace sl::render
