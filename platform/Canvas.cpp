/*
 * Works out the surface's scale from its pixel rectangle and reference size, and finds canvases by
 * walking up the parent chain. Sizes are computed anew at each call, so a changed setting needs no
 * refresh.
 */
#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Screen.h"

namespace sl {

Rect Canvas::pixelRect() const {
  if (mPixelRect) return *mPixelRect;
  return {0, 0, float(Screen::width()), float(Screen::height())};
}

float Canvas::scaleFactor() const {
  const Rect p = pixelRect();
  if (p.width <= 0 || p.height <= 0 || mReferenceResolution.x <= 0 || mReferenceResolution.y <= 0) return 1;
  const float logWidth = std::log2(p.width / mReferenceResolution.x);
  const float logHeight = std::log2(p.height / mReferenceResolution.y);
  const float match = std::clamp(mMatchWidthOrHeight, 0.0f, 1.0f);
  // Blending the logarithms gives a weighted geometric mean: scales of 2 by width and 1 by height
  // at match 0.5 give about 1.41, not 1.5.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Rect Canvas::rect() const {
  const Rect p = pixelRect();
  const float s = scaleFactor();
  return {0, 0, p.width / s, p.height / s};
}

bool Canvas::isRootCanvas() const {
  for (const GameObject* o = gameObject().parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::RootOf(const GameObject& obj) {
  Canvas* root = nullptr;
  // Goes on past the first canvas found; each one higher up replaces it.
  for (const GameObject* o = &obj; o; o = o->parent())
    if (Canvas* c = o->GetComponent<Canvas>()) root = c;
  return root;
}

Canvas* Canvas::NearestOf(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (Canvas* c = o->GetComponent<Canvas>()) return c;
  return nullptr;
}

}  // namespace sl
