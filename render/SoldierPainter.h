// Draws one soldier on the battlefield: the body parts its template gives
// (scaled by the model's scale, which shows the level), posed from its
// animator: a breathing stand, a bobbing run with swinging legs, and three
// attacks that read differently at a glance (a slash with its arc, a thrust
// with a lunge, an overhead smash with a shock ring). A badge in the side's
// colour carries the soldier's level above its head.
#pragma once

#include <cstdint>

#include "battle/CampType.h"
#include "platform/Math.h"
#include "render/Camera.h"
#include "render/DrawList.h"
#include "render/ShapePainter.h"

namespace sl {
class Animator;
class SpriteRenderer;
}  // namespace sl

namespace sl::render {

// One body part: its sprite and where it sits in the model's own space.
struct SoldierPart {
  const SpriteRenderer* sprite = nullptr;
  Vector3 local;          // centre, model units
  Vector2 scale{1, 1};    // the part's own scale below the model
};

// What the painter needs to know of one soldier, gathered by the battlefield walk.
struct SoldierView {
  CampType camp = CampType::None;
  int level = 0;
  Vector3 position;             // feet, world
  Quaternion rotation;          // the soldier's facing
  Vector3 modelScale{1, 1, 1};  // world scale of the model
  const Animator* animator = nullptr;
  const SoldierPart* parts = nullptr;
  int partCount = 0;
};

class SoldierPainter {
 public:
  // Side colours: badges and the disc under the feet.
  static constexpr Color kPlayerSide{0.24f, 0.55f, 1.0f, 1};
  static constexpr Color kEnemySide{1.0f, 0.27f, 0.27f, 1};
  static constexpr Color kNeutralSide{0.8f, 0.8f, 0.8f, 1};
  static Color SideColor(CampType camp);

  // Animator "state" values the soldier writes.
  static constexpr int kStand = 1, kRun = 2, kSlash = 3, kThrust = 4, kSmash = 5;

  // The pose of a soldier at a moment of its clip, in model units (exposed for tests).
  struct Pose {
    float lift = 0;          // whole body up
    float lunge = 0;         // whole body along its facing, world units
    float squashX = 1, squashY = 1;
    float weaponAngle = 0;   // degrees from upright, toward the weapon side
    bool weaponPosed = false;
    float trailFrom = 0;     // slash arc from this angle to weaponAngle, when trail > 0
    float trail = 0;         // 0..1 strength of the slash arc
    float streaks = 0;       // 0..1 strength of the thrust's speed lines
    float shock = -1;        // 0..1 progress of the smash's shock ring, < 0 none
    float legSwing = 0;      // -1..1, running legs
  };
  static Pose PoseAt(int state, float phase);

  void Paint(const SoldierView& soldier, const Camera& camera, ShapePainter& shapes, DrawList& out);
  // The disc under a soldier's feet in its side's colour, drawn under its shadow.
  static void PaintSideDisc(CampType camp, Vector3 feet, float size, const Camera& camera, DrawList& out);

 private:
  std::vector<TextRunCmd> mLabel{1};
};

}  // namespace sl::render
