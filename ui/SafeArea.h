// Fits the full-screen panel that holds the screens into the device's safe
// area (the part of the display not covered by notches or rounded corners),
// by setting the panel's anchors to the safe area's share of the root UI
// surface. Checked every frame, so a rotation or any later change of the
// safe area refits the panel. Only the anchors are set; the panel's offsets
// stay as laid out (zero offsets fill the anchored area exactly).
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Canvas;
class RectTransform;

class SafeArea : public Component {
 public:
  static constexpr const char* kCanvasName = "Canvas";

  // Sets the anchors from the device safe area and remembers the area.
  void ApplySaftArea();

  Canvas* canvas() const { return mCanvas; }
  Rect currentSafeArea() const { return mCurrentSafeArea; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Canvas* mCanvas = nullptr;
  RectTransform* mRectTransform = nullptr;
  Rect mCurrentSafeArea;
  // The last application found an empty surface; try again each frame.
  bool mRetry = false;
};

}  // namespace sl
