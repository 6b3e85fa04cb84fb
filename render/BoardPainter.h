// Draws the swipe board: its objects stand in pixels of the 720x1280
// portrait layout (origin bottom-left, y up), so the painter only flips and
// scales them into the output viewport. Tiles are drawn where their live
// transforms are (mid-slide included), with the colour and number their
// sprite and label hold, and pop while their animator plays the upgrade.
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
  };

  void Walk(const GameObject& obj, const WorldMatrix& parent, Vector2 parentScale);
  Vector2 ToOutput(Vector3 p) const;

  Rect mViewport;
  float mScale = 1;
  uint32_t mSeq = 0;
  std::vector<Item> mItems;
  std::vector<TextRunCmd> mRun{1};
  ShapePainter mShapes;
};

}  // namespace sl::render
