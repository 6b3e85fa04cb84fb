// Draws the battlefield through the camera: the sky (the map's own, if it
// has one) and the land around the map, then everything lying on the ground (the map's ground and lane,
// flat props, the side discs and shadows of the soldiers), then everything
// standing (props, the bases, soldiers, world labels and burst effects)
// from the farthest to the nearest, then the soldiers' badges, laid out so
// that none covers another nor the overlay, and last the overlay (sprites and labels of
// sortingOrder kOverlayOrder and up: the health bars and their numbers,
// floating damage), which nothing standing may hide. Reads the world
// objects' sprite renderers, text labels, particle systems and soldier
// bodies once per frame, composing transforms on the way down.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CampType.h"
#include "platform/Math.h"
#include "render/Camera.h"
#include "render/DrawList.h"
#include "render/ParticlePainter.h"
#include "render/ShapePainter.h"
#include "render/SoldierPainter.h"
#include "render/WorldMatrix.h"

namespace sl {
class Game2048Manager;
class GameConst;
class GameObject;
class ParticleSystem;
class SpriteRenderer;
class TextMesh;
}  // namespace sl

namespace sl::render {

class BattlefieldPainter {
 public:
  // The sky when the map shown has none of its own.
  static constexpr Color kSkyTop{0.45f, 0.72f, 0.95f, 1};
  static constexpr Color kSkyHorizon{0.80f, 0.92f, 0.99f, 1};
  // Land around the map when no map is shown.
  static constexpr Color kLand{0.36f, 0.55f, 0.33f, 1};
  // How far the land runs behind the enemy base before the sky.
  static constexpr float kHorizonZ = 16;
  // Sprites and labels from this sortingOrder up are drawn over everything standing.
  static constexpr int kOverlayOrder = 1000;
  // Smallest font of the overlay's labels, layout pixels.
  static constexpr float kOverlayFont = kReadableTextHeight;
  // How long a hit keeps a soldier flashing, seconds.
  static constexpr float kHitFlash = 0.12f;

  // Draws the world objects under `roots`; `clip` is the area the battlefield may cover.
  void Paint(const std::vector<GameObject*>& roots, const Camera& camera, Rect clip, DrawList& out);
  // The swipe board whose sent soldiers are still on their way, and the tile colours; either may be absent.
  void UseBoard(const Game2048Manager* swipe, const GameConst* balance) {
    mSwipe = swipe;
    mSoldierPainter.UseBalance(balance);
  }

  // Soldiers found in the last frame.
  int soldierCount() const { return static_cast<int>(mSoldiers.size()); }
  // Badges drawn in the last frame (a badge with no room left is not drawn).
  int badgeCount() const { return mBadgesShown; }

 private:
  struct Context {
    WorldMatrix world;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    int soldier = -1;        // index into mSoldiers while under a soldier
    bool inModel = false;    // under the soldier's model
    WorldMatrix model;       // relative to the model
    Vector3 modelScale{1, 1, 1};
  };
  struct Soldier {
    const GameObject* root = nullptr;
    const GameObject* model = nullptr;
    const SpriteRenderer* shadow = nullptr;
    SoldierView view;
    uint32_t firstPart = 0;
    bool onTheWay = false;  // still flying in from the merge that sent it: not on the field yet
  };
  struct Flat {
    const SpriteRenderer* sprite;
    WorldMatrix world;
    float depth;
    uint32_t seq;
    int soldier;  // the soldier whose shadow it is, or -1
  };
  enum class Kind : uint8_t { Sprite, Label, Soldier, Effect };
  struct Upright {
    Kind kind;
    int order;
    float depth;
    uint32_t seq;
    uint32_t index;  // into the list of its kind
  };
  struct Placed {
    const void* item;  // SpriteRenderer, TextMesh or ParticleSystem
    Vector3 position;
    Vector2 scale;
  };

  void Walk(const GameObject& obj, const Context& parent);
  void AddSprite(const SpriteRenderer& sprite, const Context& ctx);
  void PaintBackdrop(const Camera& camera, Rect clip, DrawList& out);
  void PaintFlat(const Flat& f, const Camera& camera, DrawList& out);
  void PaintSprite(const Placed& p, const Camera& camera, DrawList& out);
  void PaintLabel(const Placed& p, const Camera& camera, DrawList& out);
  // Places the badges (nearest first) where they cover no other nor the overlay, and draws them far to near.
  void PaintBadges(Rect clip, DrawList& out);
  // Font size of a label seen at `c`.
  static float LabelFont(const Placed& p, const Camera::Projected& c, const Camera& camera);
  // Where a label of that font is centred: a number beside a bar that the
  // overlay's minimum font made wider grows away from the bar, not over it.
  static Vector2 LabelCentre(const Placed& p, const Camera::Projected& c, float font);
  // The screen rectangle an overlay sprite or label covers; false when it shows nothing.
  bool OverlayRect(const Upright& u, const Camera& camera, Rect& out) const;

  const Camera* mCamera = nullptr;
  uint32_t mSeq = 0;
  std::vector<Soldier> mSoldiers;
  std::vector<SoldierPart> mParts;
  std::vector<Flat> mFlats;
  std::vector<Placed> mSprites, mLabels, mEffects;
  std::vector<Upright> mUprights, mOverlay;
  struct PlacedBadge {
    BadgeSpot spot;
    Rect box;
    bool shown;
  };
  std::vector<PlacedBadge> mBadges;
  std::vector<Rect> mBlocked;  // what the overlay covers, kept free of badges
  std::vector<uint32_t> mBadgeOrder;
  // The badges placed so far, by cell of a coarse grid over the battlefield.
  std::vector<std::vector<uint32_t>> mBadgeCells;
  int mBadgeColumns = 0, mBadgeRows = 0;
  float mBadgeCell = 1;
  int mBadgesShown = 0;
  std::vector<Vector3> mCorners;
  std::vector<TextRunCmd> mRun{1};
  ShapePainter mShapes;
  SoldierPainter mSoldierPainter;
  const Game2048Manager* mSwipe = nullptr;
  ParticlePainter mParticlePainter;
  Color mGround = kLand;
  Color mSkyTop = kSkyTop, mSkyHorizon = kSkyHorizon;  // the shown map's, else the default
  Color mLand{0, 0, 0, 0};                              // the shown map's land, if it names one
  bool mHasGround = false;
  int mGroundOrder = 0;
};

}  // namespace sl::render
