// The screen area in which an object can be touched. A pointer event goes to
// the topmost hit area under the pointer: the highest sort key wins, and on
// equal keys the one drawn later (later in the hierarchy, children after
// their parent). From the hit object, a press goes to the nearest object,
// itself or a parent, with a down, up or click handler; that object receives
// the press, its end (up) and, when the pointer is lifted over it, the click.
// Enter and exit go to the hit object and its parents while the pointer is
// pressed. A topmost area without handlers swallows the press (a mask).
//
// Hit areas of inactive objects and disabled hit areas are never hit. The
// area is a screen rectangle in pixels, origin bottom-left, or a polygon;
// a layout system or a camera projection supplies it by setting a rect
// source or by overriding ScreenRect or Contains.
#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class HitArea : public Component {
 public:
  HitArea() = default;
  ~HitArea() override;

  // The rectangle in screen pixels: the rect source's answer if one is set,
  // else the fixed rectangle (empty by default).
  virtual Rect ScreenRect() const;
  // Whether the screen point lies in the area: inside the polygon if one is
  // set, else inside ScreenRect().
  virtual bool Contains(Vector2 screenPoint) const;
  // Draw order: higher is on top.
  virtual float SortKey() const { return mSortKey; }

  void SetScreenRect(Rect rect) { mRect = rect; }
  void SetRectSource(std::function<Rect()> source) { mRectSource = std::move(source); }
  // Corners in screen pixels, in order around the area; empty clears it.
  void SetScreenPolygon(std::vector<Vector2> points) { mPolygon = std::move(points); }
  void SetSortKey(float key) { mSortKey = key; }

 protected:
  void OnEnable() final;
  void OnDisable() final;

 private:
  Rect mRect;
  std::function<Rect()> mRectSource;
  std::vector<Vector2> mPolygon;
  float mSortKey = 0;
  bool mRegistered = false;
};

}  // namespace sl
