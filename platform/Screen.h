// The device screen: its size in pixels and its safe area, the part of the
// display not covered by notches or rounded corners. Front ends set both;
// headless runs keep a 720x1280 portrait screen whose safe area is the whole
// screen. Process-wide, like the device it describes.
#pragma once

#include "platform/Math.h"

namespace sl {

class Screen {
 public:
  static constexpr int kDefaultWidth = 720;
  static constexpr int kDefaultHeight = 1280;

  static int width();
  static int height();
  // Sizes that are not positive are refused with a log line.
  static void SetSize(int width, int height);

  // Pixels, origin bottom-left. The whole screen unless a safe area was set.
  static Rect safeArea();
  static void SetSafeArea(Rect area);
  // Back to following the whole screen.
  static void ResetSafeArea();

  // Default size and safe area (between tests).
  static void Reset();
};

}  // namespace sl
