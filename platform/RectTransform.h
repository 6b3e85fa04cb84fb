// The layout rectangle of a UI object. Its corners are anchored at
// normalised points of the parent rectangle (anchorMin, anchorMax: (0,0) the
// parent's bottom-left corner, (1,1) its top-right); sizeDelta is what the
// size adds to the anchored span, anchoredPosition moves the pivot away from
// its anchored point, and the pivot is the normalised point of the rectangle
// that sits there. Anchors (0,0)-(1,1) with a zero sizeDelta fill the parent.
//
// The parent rectangle is the nearest ancestor with a RectTransform (objects
// without one are skipped), or the root canvas when there is none in
// between. The object's localScale scales the rectangle about its pivot; its
// transform position is not used. A RectTransform on the root canvas's
// object always spans the canvas. With no canvas at all the whole screen
// serves as the surface.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Canvas;

class RectTransform : public Component {
 public:
  Vector2 anchorMin() const { return mAnchorMin; }
  void SetAnchorMin(Vector2 v) { mAnchorMin = v; }
  Vector2 anchorMax() const { return mAnchorMax; }
  void SetAnchorMax(Vector2 v) { mAnchorMax = v; }
  Vector2 pivot() const { return mPivot; }
  void SetPivot(Vector2 v) { mPivot = v; }
  Vector2 anchoredPosition() const { return mAnchoredPosition; }
  void SetAnchoredPosition(Vector2 v) { mAnchoredPosition = v; }
  Vector2 sizeDelta() const { return mSizeDelta; }
  void SetSizeDelta(Vector2 v) { mSizeDelta = v; }
  // Both anchors at once; (0,0)-(1,1) with zero offsets fills the parent.
  void SetAnchors(Vector2 min, Vector2 max) {
    mAnchorMin = min;
    mAnchorMax = max;
  }
  // Offsets of the bottom-left and top-right corners from their anchors.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Fills the parent rectangle exactly.
  void Stretch();

  // In its own space: origin at the pivot, canvas units.
  Rect rect() const;
  // On the surface, in pixels, origin bottom-left.
  Rect WorldRect() const;
  Vector2 WorldCenter() const;
  // The parent rectangle's RectTransform, or nullptr when it is the canvas.
  RectTransform* parentRect() const;
  // The root canvas this rectangle is laid out on, or nullptr.
  Canvas* canvas() const;

  // Where a local point of this rectangle's space lands on the surface, and
  // the scale from local units to pixels.
  struct Space {
    Vector2 origin;
    Vector2 scale{1, 1};
    Rect rect;  // this rectangle in its own space
  };
  Space WorldSpace() const;

  // The object's RectTransform, added when it has none.
  static RectTransform& Of(GameObject& obj);

 private:
  // This rectangle in its own space, given the parent rectangle.
  Rect RectIn(Rect parent) const;

  Vector2 mAnchorMin{0.5f, 0.5f};
  Vector2 mAnchorMax{0.5f, 0.5f};
  Vector2 mPivot{0.5f, 0.5f};
  Vector2 mAnchoredPosition{0, 0};
  Vector2 mSizeDelta{100, 100};
};

}  // namespace sl
