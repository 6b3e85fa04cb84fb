// Turns the window's mouse, touch and keyboard input into the game's pointer
// input: SDL positions (window coordinates, origin top-left) become screen
// pixels of the picture (origin bottom-left) for Input::InjectPointer*.
// A touch arrives as the primary mouse button (SDL's touch-to-mouse events),
// so a finger swipes the board and taps buttons as the mouse does.
// Arrow keys and W/A/S/D swipe too: a drag of kSwipeLength surface units
// from kSwipeFrom over the board, pressed in one frame, released in the next.
// While a screen takes typed keys (platform/TypedKeys.h), letters, digits,
// Backspace, Enter and Escape go to it instead, and no key swipes.
#pragma once

#include <SDL.h>

#include <deque>

#include "frontends/sdl/Viewport.h"
#include "platform/Math.h"

namespace sl::sdl {

class PointerBridge {
 public:
  static constexpr Vector2 kSwipeFrom{360, 380};  // UI surface units, over the board's middle
  static constexpr float kSwipeLength = 240;
  static constexpr size_t kMaxQueuedSwipes = 4;

  // The picture that positions are measured against, and how many output
  // pixels one window coordinate is (above 1 on high-density displays).
  void SetViewport(const Viewport& viewport, float outputPerWindowX, float outputPerWindowY);

  // Takes one SDL event; true when it was pointer input or a swipe key.
  bool Handle(const SDL_Event& event);
  // Call before every frame: presses and releases the keyboard swipes.
  void BeforeFrame();
  // Releases a held button (the window lost the focus while it was down).
  void ReleaseAll();

  // The drag of a swipe key ({0,0} for other keys), in surface units, y up.
  static Vector2 SwipeForKey(SDL_Keycode key);
  // Hands a key to the screen that takes typed keys; false for other keys.
  static bool TypeKey(SDL_Keycode key);
  // Window coordinates to the game's screen pixels.
  Vector2 ToScreen(int windowX, int windowY) const;

 private:
  Viewport mViewport;
  float mScaleX = 1, mScaleY = 1;
  bool mHeld[3] = {};
  Vector2 mLast;
  std::deque<Vector2> mKeySwipes;
  bool mKeyPressed = false;
  Vector2 mKeyEnd;
};

}  // namespace sl::sdl
