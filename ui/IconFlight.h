// Reward icons in flight: they leave the picture of what was paid one after
// another, glide on a curve to the counter the reward adds to and vanish
// into it, and the counter gives a small bump for each icon that lands. A
// reward with no counter (player levels) rises out of its picture and fades.
// The icons set off upwards and to the left, where the layouts keep no
// amount text, and bow to the left of their way. Between flights the icons
// are hidden. The animation clips of the reward screens start a flight from
// an animation event.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/GameObject.h"

namespace sl {

class Image;

class IconFlight : public Component {
 public:
  // Seconds between two icons setting off, and one icon's time in the air.
  static constexpr float kStagger = 0.07f;
  static constexpr float kFlightTime = 0.55f;
  // Shares of the flight spent popping out around the source and sinking
  // into the counter at the end.
  static constexpr float kPopShare = 0.2f;
  static constexpr float kLandShare = 0.12f;
  // How far a reward with no counter rises, in canvas units.
  static constexpr float kRise = 150;

  std::vector<Image*> Icons;

  // Starts a flight from `from` (a point on the surface, in pixels) to the
  // middle of `counter`, or up from `from` when there is no counter; a
  // flight under way is dropped.
  void Fly(Vector2 from, GameObject* counter);
  // Hides the icons and drops the flight.
  void Stop();
  bool Flying() const { return mFlying; }
  // Seconds from the first icon setting off to the last one landing.
  float TotalTime() const;

 private:
  struct Start {
    Vector2 anchored;  // the icon's place in its layout
    Vector2 center;    // where that place is on the surface
    Vector2 scale{1, 1};  // pixels per layout unit
  };
  void Pose(float t);
  void Place(size_t i, Vector2 at, float size, float alpha);
  void Bump();
  void Restore();

  std::vector<Start> mStarts;
  Vector2 mFrom, mTo;
  WeakRef<GameObject> mCounter;
  int mLanded = 0;
  bool mFlying = false;
};

}  // namespace sl
