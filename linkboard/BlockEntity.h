// The look of a link tile, on the tile's object: the number label (2^n, with
// a letter suffix for large levels), the face coloured for the level, the
// link bar that joins the tile to the one linked before it, and the pop-in
// and fall animations. Its parts are set by the tile template.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Animator;
class GameObject;
class SpriteRenderer;
class TextMesh;

class BlockEntity : public Component {
 public:
  // Set by the tile template.
  TextMesh* NumberText = nullptr;
  SpriteRenderer* SR = nullptr;
  // The link bar, a child of the tile; hidden unless linked.
  GameObject* LinkLine = nullptr;
  // Has the trigger "scale", played when the tile falls.
  Animator* Anim = nullptr;

  // Shows level nNumber: label, face colour, no link bar.
  void Initialize(int nNumber);
  // The label of a level: 2^n up to 2048, then 4K .. 512A, and "$" from level 100.
  static std::string ToShowNumber(int nBlockNumber);
  // Shows the link bar toward the tile linked before, at rDirection from this one.
  void OnLink(Vector2 rDirection);
  void OnCancelLink();
  void DoMove();
  // Pops the tile in from nothing in the board's BlockSpawnTime.
  void OnCollect();
  void OnRelease();
};

}  // namespace sl
