// Draws the swipe board: its objects stand in pixels of the 720x1280
// portrait layout (origin bottom-left, y up), so the painter only flips and
// scales them into the output viewport. Tiles are drawn where their live
// transforms are (mid-slide included), with the colour and number their
// sprite and label hold, and pop while their animator plays the upgrade.
// The link board's chain is drawn as one path through the centres of its
// tiles, with round joints, over their faces and under their numbers; the
// chained tiles are lit and ringed, and their own link bars are not drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "render/DrawList.h"
#include "render/ShapePainter.h"
#include "render/WorldMatrix.h"

namespace sl {
class GameObject;
class SpriteRenderer;
class TextMesh;
}  // namespace sl

namespace sl::render {

class BoardPainter {
 public:
  static constexpr float kLayoutWidth = 720;
  static constexpr float kLayoutHeight = 1280;
  // Corner radius of rounded board shapes over their shorter side.
  static constexpr float kRoundness = 0.08f;
  // Largest extra size of a tile's upgrade pop.
  static constexpr float kPop = 0.2f;

  // The board's backdrop under the board and around it.
  static constexpr Color kBackdrop{0.98f, 0.97f, 0.94f, 1};
  // The link chain: its path and the path's rim, the ring around a chained
  // tile, and how much its face lightens. Widths are of a tile's face.
  static constexpr Color kChainPath{1.0f, 0.84f, 0.30f, 1};
  static constexpr Color kChainRim{0.78f, 0.47f, 0.12f, 1};
  static constexpr Color kChainRing{1.0f, 0.82f, 0.23f, 1};
  static constexpr float kChainWidth = 0.16f;
  static constexpr float kChainStop = 0.46f;   // the disc under a chained tile's number
  static constexpr float kChainHead = 0.58f;   // the last tile's, where the chain merges
  static constexpr float kChainRimWidth = 0.03f;
  static constexpr float kChainRingGrow = 10;  // layout pixels around the face
  static constexpr float kChainLight = 0.3f;

  // The extra scale of an upgrading tile at a normalised time of its pop.
  static float PopScale(float normalizedTime);

  // Draws the objects under `roots`; `viewport` is the 720x1280 layout in output pixels.
  void Paint(const std::vector<GameObject*>& roots, Rect viewport, DrawList& out);

 private:
  struct Item {
    const void* item;  // SpriteRenderer or TextMesh
    bool label;
    Vector2 centre;    // output pixels
    Vector2 scale;
    float labelWidth;  // widest a label may be, output pixels (0: no limit)
    int order;
    uint32_t seq;
    bool chained;      // the face of a tile in the link chain
  };
  struct ChainTile {
    int index;  // place in the chain
    Vector2 centre;
    float size;  // the face's shorter side, output pixels
  };

  void Walk(const GameObject& obj, const WorldMatrix& parent, Vector2 parentScale);
  Vector2 ToOutput(Vector3 p) const;
  void PaintChain(DrawList& out);

  Rect mViewport;
  float mScale = 1;
  uint32_t mSeq = 0;
  std::vector<Item> mItems;
  std::vector<ChainTile> mChain;
  const void* mChainFace = nullptr;  // while under a chained tile: its face's renderer
  int mChainIndex = -1;
  const GameObject* mLinkBar = nullptr;  // while under a link tile: its link bar, which the path replaces
  int mChainOrder = 0;  // the link bars' layer, where the path is drawn
  std::vector<TextRunCmd> mRun{1};
  ShapePainter mShapes;
};

}  // namespace sl::render
