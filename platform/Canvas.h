// The root UI surface. Every UI object under it is laid out in canvas units:
// the surface is scaled so that its reference size (720x1280 portrait) fits
// the pixel rectangle, matching the width, the height or a blend of both.
// The pixel rectangle is the whole screen unless a front end sets another.
//
// The canvas also orders UI drawing: canvases with a higher sorting order
// draw over lower ones, and all UI draws over the world, so UI graphics take
// touches before world hit areas. A Canvas under another Canvas is nested:
// it is laid out like any RectTransform and only brings its sorting order.
#pragma once

#include <optional>

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 720;
  static constexpr float kReferenceHeight = 1280;
  // Hit areas of UI graphics sort at this key plus their canvas's sorting
  // order; world hit areas keep their small keys and stay below.
  static constexpr float kOverlaySortKey = 1000;

  // The surface in screen pixels, origin bottom-left.
  Rect pixelRect() const;
  void SetPixelRect(Rect rect) { mPixelRect = rect; }
  // Back to the whole screen.
  void ClearPixelRect() { mPixelRect.reset(); }

  Vector2 referenceResolution() const { return mReferenceResolution; }
  void SetReferenceResolution(Vector2 size) { mReferenceResolution = size; }
  // 0 matches the width, 1 the height, between them a logarithmic blend.
  float matchWidthOrHeight() const { return mMatchWidthOrHeight; }
  void SetMatchWidthOrHeight(float match) { mMatchWidthOrHeight = match; }
  // Pixels per canvas unit.
  float scaleFactor() const;
  // The surface in canvas units, origin at its bottom-left corner.
  Rect rect() const;

  int sortingOrder() const { return mSortingOrder; }
  void SetSortingOrder(int order) { mSortingOrder = order; }

  // Not under another Canvas.
  bool isRootCanvas() const;
  // The root canvas above (or on) `obj`, and the nearest canvas of any kind.
  static Canvas* RootOf(const GameObject& obj);
  static Canvas* NearestOf(const GameObject& obj);

 private:
  std::optional<Rect> mPixelRect;
  Vector2 mReferenceResolution{kReferenceWidth, kReferenceHeight};
  float mMatchWidthOrHeight = 0;
  int mSortingOrder = 0;
};

}  // namespace sl
