/*
 * Finds where a UI rectangle lies by recursing up its ancestors: WorldSpace() obtains the parent's
 * origin, scale and rectangle, then applies its own anchors, pivot and local scale. A root canvas,
 * or the screen when there is no canvas, ends the recursion. rect() climbs the same way but needs
 * sizes only. No result is cached here, so a query walks the tree again and sees the current
 * values.
 */
#include "platform/RectTransform.h"

#include <cmath>

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"

namespace sl {

namespace {

// The canvas's space: canvas units scaled into its pixel rectangle.
RectTransform::Space CanvasSpace(const Canvas* canvas) {
  RectTransform::Space s;
  // Without a canvas the scale keeps its default of 1, so one unit is one pixel.
  if (!canvas) {
    s.rect = {0, 0, float(Screen::width()), float(Screen::height())};
    return s;
  }
  const Rect p = canvas->pixelRect();
  const float f = canvas->scaleFactor();
  s.origin = {p.x, p.y};
  s.scale = {f, f};
  s.rect = canvas->rect();
  return s;
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
  for (const GameObject* o = gameObject().parent(); o; o = o->parent()) {
    // The root canvas ends the search even if its object has no RectTransform; the result is then
    // null.
    if (Canvas* c = o->GetComponent<Canvas>(); c && c->isRootCanvas()) return o->GetComponent<RectTransform>();
    if (auto* rt = o->GetComponent<RectTransform>()) return rt;
  }
  return nullptr;
}

Canvas* RectTransform::canvas() const { return Canvas::RootOf(gameObject()); }

RectTransform::Space RectTransform::WorldSpace() const {
  if (Canvas* own = gameObject().GetComponent<Canvas>(); own && own->isRootCanvas()) return CanvasSpace(own);
  RectTransform* parent = parentRect();
  const Space ps = parent ? parent->WorldSpace() : CanvasSpace(canvas());
  const Rect pr = ps.rect;
  const Vector2 span = mAnchorMax - mAnchorMin;
  // For a parent with x -100 and width 200, anchors 0 to 1, pivot 0.5 and anchored position 10,
  // the pivot lands at -100 + 200 * 0.5 + 10 = 10.
  const Vector2 pivotInParent{pr.x + pr.width * (mAnchorMin.x + span.x * mPivot.x) + mAnchoredPosition.x,
                              pr.y + pr.height * (mAnchorMin.y + span.y * mPivot.y) + mAnchoredPosition.y};
  const Vector3 scale = gameObject().localScale();
  Space s;
  // The origin uses the parent's scale alone. The object's own scale enters only below, which
  // makes it scale about its pivot.
  s.origin = {ps.origin.x + ps.scale.x * pivotInParent.x, ps.origin.y + ps.scale.y * pivotInParent.y};
  s.scale = {ps.scale.x * scale.x, ps.scale.y * scale.y};
  s.rect = RectIn(pr);
  return s;
}

Rect RectTransform::RectIn(Rect pr) const {
  // With a parent width of 200, anchors 0 to 1 and a sizeDelta of -20 the width is 180; a pivot of
  // 0.5 then puts the left edge at -90.
  const Vector2 size{pr.width * (mAnchorMax.x - mAnchorMin.x) + mSizeDelta.x,
                     pr.height * (mAnchorMax.y - mAnchorMin.y) + mSizeDelta.y};
  return {-mPivot.x * size.x, -mPivot.y * size.y, size.x, size.y};
}

Rect RectTransform::rect() const {
  if (Canvas* own = gameObject().GetComponent<Canvas>(); own && own->isRootCanvas()) return own->rect();
  const RectTransform* parent = parentRect();
  return RectIn(parent ? parent->rect() : CanvasSpace(canvas()).rect);
}

Rect RectTransform::WorldRect() const {
  const Space s = WorldSpace();
  float x0 = s.origin.x + s.scale.x * s.rect.x;
  float x1 = s.origin.x + s.scale.x * (s.rect.x + s.rect.width);
  float y0 = s.origin.y + s.scale.y * s.rect.y;
  float y1 = s.origin.y + s.scale.y * (s.rect.y + s.rect.height);
  // A mirrored scale or a negative size still gives a rectangle with its origin bottom-left.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

Vector2 RectTransform::WorldCenter() const {
  const Rect r = WorldRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

Vector2 RectTransform::offsetMin() const {
  return {mAnchoredPosition.x - mSizeDelta.x * mPivot.x, mAnchoredPosition.y - mSizeDelta.y * mPivot.y};
}

Vector2 RectTransform::offsetMax() const {
  return {mAnchoredPosition.x + mSizeDelta.x * (1 - mPivot.x), mAnchoredPosition.y + mSizeDelta.y * (1 - mPivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
  // Moves one corner and keeps the other. With pivot 0.5 and a delta of 10 the size shrinks by 10
  // and the pivot moves by 5, so offsetMax is unchanged.
  const Vector2 delta = v - offsetMin();
  mSizeDelta -= delta;
  mAnchoredPosition += Vector2{delta.x * (1 - mPivot.x), delta.y * (1 - mPivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 delta = v - offsetMax();
  mSizeDelta += delta;
  mAnchoredPosition += Vector2{delta.x * mPivot.x, delta.y * mPivot.y};
}

// The pivot is left as it is; with a zero sizeDelta both offsets are zero for any pivot.
void RectTransform::Stretch() {
  mAnchorMin = {0, 0};
  mAnchorMax = {1, 1};
  mAnchoredPosition = {0, 0};
  mSizeDelta = {0, 0};
}

RectTransform& RectTransform::Of(GameObject& obj) {
  if (auto* rt = obj.GetComponent<RectTransform>()) return *rt;
  return obj.AddComponent<RectTransform>();
}

}  // namespace sl
