// One numbered tile of the swipe merge board. A tile of level n shows 2^n on
// a face coloured for its level. The board's move rules set where the tile
// ends a swipe and what level it then has; the tile acts on that when the
// board announces the move: it slides to its cell, vanishes into the tile it
// merged with, or upgrades and asks the battle for a soldier of its new level.
// Tiles are pooled: taking one from the pool subscribes it to the move
// announcement, returning it unsubscribes it.
//
// Object layout the tile expects of its template: child 0 is the body with an
// Animator (trigger "merge" plays the upgrade); the body's child 0 carries the
// SpriteRenderer face and its child 1 the TextMesh number label.
#pragma once

#include <string>

#include "core/PoolingObject.h"
#include "platform/Math.h"

namespace sl {

class Animator;
class SpriteRenderer;
class TextMesh;

class BasicBlock : public PoolingObject {
 public:
  // Seconds of a slide, of the wait of a tile that did not move, and of the
  // wait between an upgrade and the release of its merge count.
  static constexpr float kStepTime = 0.1f;

  ~BasicBlock() override;

  // Cell at which the tile is shown now.
  Vector2Int Grid;
  // Cell at which the tile ends the current swipe; Grid at rest.
  Vector2Int TargetGrid;
  // Level shown; the label reads 2^Number.
  int Number = 0;
  // Level after the current swipe; Number at rest, 0 when the tile merges away.
  int TargetNumber = 0;

  // Another tile merges into this one in the current swipe.
  bool Merged() const { return Number < TargetNumber; }
  // This tile merges into another one and leaves the board.
  bool Dispear() const { return TargetNumber == 0; }

  // Shows level nNumber at cell rGrid, at rest.
  void Initialize(int nNumber, Vector2Int rGrid);
  // A tile new on the board grows into its cell.
  void PopIn();
  // Its smallest size when it appears, and how long it grows, seconds.
  static constexpr float kPopInScale = 0.2f;
  static constexpr float kPopInTime = 0.15f;
  // Answer to the board's move announcement: slide to TargetGrid, or, when
  // staying put to receive a merge, wait as long as a slide takes.
  void DoMove();
  // End of the tile's part in a swipe: leave, upgrade, or nothing.
  void DoMerge();

  void OnCollect() override;
  void OnRelease() override;

  // The label text of level nNumber ("2", "4", ... ); cached, so a label
  // change copies a short string and formats nothing. Empty for levels
  // that cannot be shown (below 0 or above 62).
  static const std::string& NumberText(int nNumber);

 protected:
  void Awake() override;

 private:
  // Finds the face, the label and the animator by their child indexes.
  void FindParts();
  // A slide has ended: release its move count, then finish the tile's part.
  void OnSlideEnd();
  void ShowNumber();

  SpriteRenderer* mSpriteRenderer = nullptr;
  TextMesh* mNumberText = nullptr;
  Animator* mAnim = nullptr;
  bool mPartsFound = false;
};

}  // namespace sl
