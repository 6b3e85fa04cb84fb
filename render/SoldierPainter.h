// Draws one soldier on the battlefield: the body parts its template gives
// (scaled by the model's scale, which shows the level), posed from its
// animator: a breathing stand, a bobbing run with swinging legs, and three
// attacks that read differently at a glance (a slash with its arc, a thrust
// with a lunge, an overhead smash with a shock ring), flashing white for a
// moment when hit. Its badge shows the number and colour of the tile whose
// merge sent it, ringed in the side's colour; the battlefield lays the badges
// out above every soldier so that none covers another.
#pragma once

#include <cstdint>

#include "core/CampType.h"
#include "platform/Math.h"
#include "render/Camera.h"
#include "render/DrawList.h"
#include "render/ShapePainter.h"

namespace sl {
class Animator;
class GameConst;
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
  float flash = 0;              // 0..1 white of a fresh hit
};

// Where a soldier's badge goes: above its head, the size it has at its depth.
struct BadgeSpot {
  Vector2 anchor;  // bottom centre, output pixels
  float size = 0;  // height, output pixels
  float depth = 0;
  CampType camp = CampType::None;
  int level = 0;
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

  // Text on the badges, as dark as the tiles' numbers.
  static constexpr Color kBadgeText{0.29f, 0.25f, 0.21f, 1};
  // The level's line height over the badge's height.
  static constexpr float kBadgeFont = 0.8f;

  // Draws the soldier; its badge spot goes to `badge` when it has a level. False when not on screen.
  bool Paint(const SoldierView& soldier, const Camera& camera, ShapePainter& shapes, DrawList& out,
             BadgeSpot* badge = nullptr);
  // Width and height of the badge of that spot, ring included.
  static Vector2 BadgeSize(const BadgeSpot& spot);
  // The badge centred at `centre`: the tile's colour and number in a ring of the side's colour.
  void PaintBadge(const BadgeSpot& spot, Vector2 centre, DrawList& out);
  // The disc under a soldier's feet in its side's colour, drawn under its shadow.
  static void PaintSideDisc(CampType camp, Vector3 feet, float size, const Camera& camera, DrawList& out);
  // The tile colours the badges use; white without them.
  void UseBalance(const GameConst* balance) { mBalance = balance; }

 private:
  const GameConst* mBalance = nullptr;
  std::vector<TextRunCmd> mLabel{1};
};

}  // namespace sl::render
