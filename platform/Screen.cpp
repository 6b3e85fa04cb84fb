/*
 * Holds the screen size and the optional safe area in a single process-wide state that the setters
 * change and the getters read.
 */
#include "platform/Screen.h"

#include <optional>
#include <string>

#include "platform/Debug.h"

namespace sl {

namespace {

struct State {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  std::optional<Rect> safeArea;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }

void Screen::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Debug::Log("screen size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
    return;
  }
  state().width = width;
  state().height = height;
}

// With no area set, the rectangle is built from the current size on each call, so it follows later
// SetSize calls; an area that was set keeps its numbers.
Rect Screen::safeArea() {
  const State& s = state();
  return s.safeArea ? *s.safeArea : Rect{0, 0, float(s.width), float(s.height)};
}

void Screen::SetSafeArea(Rect area) { state().safeArea = area; }
void Screen::ResetSafeArea() { state().safeArea.reset(); }
void Screen::Reset() { state() = State{}; }

}  // namespace sl
