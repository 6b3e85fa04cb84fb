#include "platform/HitArea.h"

#include "platform/Input.h"

namespace sl {

HitArea::~HitArea() {
  // A scene being torn down runs no disable hooks.
  if (mRegistered) Input::Unregister(*this);
}

Rect HitArea::ScreenRect() const { return mRectSource ? mRectSource() : mRect; }

bool HitArea::Contains(Vector2 p) const {
  if (mPolygon.empty()) return ScreenRect().Contains(p);
  // Even-odd rule: count the edges a ray to the right of p crosses.
  bool inside = false;
  for (size_t i = 0, j = mPolygon.size() - 1; i < mPolygon.size(); j = i++) {
    const Vector2 a = mPolygon[i], b = mPolygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

void HitArea::OnEnable() {
  mRegistered = true;
  Input::Register(*this);
}

void HitArea::OnDisable() {
  mRegistered = false;
  Input::Unregister(*this);
}

}  // namespace sl
