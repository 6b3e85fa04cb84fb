// Pointer input of the current scene: the primary pointer (first touch or
// left mouse button) and the other mouse buttons, as static queries the
// game polls, plus per-object pointer events through hit areas
// (platform/HitArea.h, platform/PointerHandlers.h).
//
// Front ends and tests inject pointer events; they are queued and taken in
// the scene's Phase::FrameStart, in order, so the queries describe that
// frame: a press and a release injected before one frame are both seen in
// it, and GetMouseButtonDown/Up hold only for the frame of the press or the
// release. Object handlers run during that phase, in event order. Events
// injected while handlers run belong to the next frame.
#pragma once

#include "platform/Math.h"

namespace sl {

class HitArea;
class Scene;

class Input {
 public:
  static constexpr int kButtonCount = 3;

  // The button went down or up in this frame, or is held now.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static bool GetMouseButton(int button);
  // The pointer's last position in screen pixels, origin bottom-left (z is 0).
  static Vector3 mousePosition();

  // Queue pointer events for the next frame of the current scene. A release
  // without a press, and buttons outside 0..2, are ignored.
  static void InjectPointerDown(Vector2 position, int button = 0);
  static void InjectPointerMove(Vector2 position);
  static void InjectPointerUp(Vector2 position, int button = 0);

  // The hit area that would receive a press at `position` now, or nullptr.
  static HitArea* Raycast(Vector2 position);

 private:
  friend class HitArea;
  static void Register(HitArea& area);
  static void Unregister(HitArea& area);
};

}  // namespace sl
