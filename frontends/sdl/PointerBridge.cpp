/*
 * Mouse events are injected into the game's input as they arrive, while swipe keys are only queued
 * by Handle and played back by BeforeFrame over two calls. mHeld remembers which buttons the game
 * believes are down, which filters repeats, holds back key swipes and tells ReleaseAll what to let
 * go. Every window position passes through the mapping last given to SetViewport.
 */
#include "frontends/sdl/PointerBridge.h"

#include "platform/Input.h"
#include "platform/TypedKeys.h"

namespace sl::sdl {

namespace {

// SDL's buttons to the game's: 0 left (and touch), 1 right, 2 middle.
int GameButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

void PointerBridge::SetViewport(const Viewport& viewport, float outputPerWindowX, float outputPerWindowY) {
  mViewport = viewport;
  // A scale of zero or less falls back to 1, so positions do not collapse onto one point.
  mScaleX = outputPerWindowX > 0 ? outputPerWindowX : 1;
  mScaleY = outputPerWindowY > 0 ? outputPerWindowY : 1;
}

// At a scale of 2, window x 100 becomes output x 201.
Vector2 PointerBridge::ToScreen(int windowX, int windowY) const {
  // The middle of the output pixel under the pointer.
  return mViewport.OutputToScreen({(float(windowX) + 0.5f) * mScaleX, (float(windowY) + 0.5f) * mScaleY});
}

Vector2 PointerBridge::SwipeForKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT: case SDLK_a: return {-kSwipeLength, 0};
    case SDLK_RIGHT: case SDLK_d: return {kSwipeLength, 0};
    case SDLK_UP: case SDLK_w: return {0, kSwipeLength};
    case SDLK_DOWN: case SDLK_s: return {0, -kSwipeLength};
    default: return {0, 0};
  }
}

bool PointerBridge::TypeKey(SDL_Keycode key) {
  using Kind = TypedKeys::Kind;
  if (key >= SDLK_a && key <= SDLK_z) {
    TypedKeys::Inject({Kind::Char, static_cast<char>('A' + (key - SDLK_a))});
  } else if (key >= SDLK_0 && key <= SDLK_9) {
    TypedKeys::Inject({Kind::Char, static_cast<char>('0' + (key - SDLK_0))});
  } else if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    TypedKeys::Inject({Kind::Char, static_cast<char>('1' + (key - SDLK_KP_1))});
  } else if (key == SDLK_KP_0) {
    // SDL's code for keypad 0 comes after keypad 9, so it cannot join the range above.
    TypedKeys::Inject({Kind::Char, '0'});
  } else if (key == SDLK_BACKSPACE || key == SDLK_DELETE) {
    TypedKeys::Inject({Kind::Delete});
  } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    TypedKeys::Inject({Kind::Enter});
  } else if (key == SDLK_ESCAPE) {
    TypedKeys::Inject({Kind::Cancel});
  } else {
    return false;
  }
  return true;
}

bool PointerBridge::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = GameButton(e.button.button);
      // Other buttons stop here, before -1 could index mHeld.
      if (button < 0) return false;
      mLast = ToScreen(e.button.x, e.button.y);
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // This also swallows the real release that arrives after ReleaseAll has already let the
      // button go.
      if (down == mHeld[button]) return true;  // a repeat of the state it is in
      mHeld[button] = down;
      if (down)
        Input::InjectPointerDown(mLast, button);
      else
        Input::InjectPointerUp(mLast, button);
      return true;
    }
    case SDL_MOUSEMOTION:
      mLast = ToScreen(e.motion.x, e.motion.y);
      Input::InjectPointerMove(mLast);
      return true;
    case SDL_KEYDOWN: {
      // Holding a key down swipes once, and shortcuts with Ctrl, Alt or the system key are left to
      // the caller.
      if (e.key.repeat || (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) return false;
      // A claimed keyboard never falls through to swipes, even for a key that TypeKey refuses.
      if (TypedKeys::Claimed()) return TypeKey(e.key.keysym.sym);
      const Vector2 d = SwipeForKey(e.key.keysym.sym);
      if (d == Vector2{0, 0}) return false;
      // With the queue full the swipe is dropped, but the key still counts as handled.
      if (mKeySwipes.size() < kMaxQueuedSwipes) mKeySwipes.push_back(d);
      return true;
    }
    default: return false;
  }
}

void PointerBridge::BeforeFrame() {
  // The release takes a whole call, so the next queued swipe starts one frame later.
  if (mKeyPressed) {
    Input::InjectPointerUp(mKeyEnd);
    mKeyPressed = false;
    return;
  }
  // A key swipe waits while a finger or the mouse holds the primary button.
  if (mKeySwipes.empty() || mHeld[0]) return;
  const Vector2 from = mViewport.SurfaceToScreen(kSwipeFrom);
  const Vector2 d = mViewport.SurfaceToScreen(mKeySwipes.front());
  mKeySwipes.pop_front();
  Input::InjectPointerDown(from);
  // The game sees movement before the release: a right swipe presses at x 360, moves to 480 and is
  // released at 600, in surface units.
  Input::InjectPointerMove(from + d * 0.5f);
  mKeyEnd = from + d;
  mKeyPressed = true;
}

// Buttons are released at the last known pointer position. A key swipe in progress is not touched;
// BeforeFrame still ends it.
void PointerBridge::ReleaseAll() {
  for (int b = 0; b < 3; ++b)
    if (mHeld[b]) {
      Input::InjectPointerUp(mLast, b);
      mHeld[b] = false;
    }
}

}  // namespace sl::sdl
