// One tile of the link board: its level, its cell and its place in the chain
// being dragged, its pointer handlers and its fall. The look (label, face
// colour, link bar, animations) is the BlockEntity on the same object. Tiles
// are pooled by the board; an identity is given once per pooled object, so
// back-tracking can tell tiles apart.
//
// Pointer input reaches the tile through a hit area on its object: a press
// starts or extends the chain, the pointer entering it while pressed extends
// or back-tracks the chain, and the end of the press resolves it. All three
// are ignored while the board does not take input.
#pragma once

#include "core/PoolingObject.h"
#include "platform/Math.h"
#include "platform/PointerHandlers.h"

namespace sl {

class BlockEntity;

class LinkBlock : public PoolingObject, public IPointerDownHandler, public IPointerEnterHandler, public IPointerUpHandler {
 public:
  // Identity of the pooled tile object; -1 until its first spawn.
  int ID() const { return mID; }
  // Level; -1 before the first spawn.
  int Number() const { return mNumber; }
  // Position in the chain being dragged, -1 when not linked.
  int LinkIndex() const { return mLinkIndex; }
  // The tile's cell; during a fall still the cell it falls from.
  Vector2Int Grid() const { return mGrid; }
  // Part of the chain being dragged.
  bool IsLink = false;

  BlockEntity* Block() const { return mBlock; }

  // Shows level nNumber at cell rGrid.
  void Initialize(int nNumber, Vector2Int rGrid);
  void Initialize(int nID, int nNumber, Vector2Int rGrid);
  // Falls straight down to rTargetGrid in the board's BlockMoveTime; the
  // board hears of the end.
  void DoMove(Vector2Int rTargetGrid);
  void DoLink() {}
  // Joins the chain at nLinkIndex; with a direction it shows its link bar
  // toward the tile linked before it.
  void OnLink(int nLinkIndex);
  void OnLink(int nLinkIndex, Vector2 rLinkDirection);
  // The chain merged into this tile: the new level pops in.
  void OnMerge(int nNumber);
  // Leaves the chain.
  void OnCancelLink();

  void OnCollect() override;
  void OnRelease() override;

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerEnter(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;

 protected:
  void Awake() override;

 private:
  void FindBlock();

  int mID = -1;
  int mNumber = -1;
  int mLinkIndex = -1;
  Vector2Int mGrid;
  BlockEntity* mBlock = nullptr;
};

}  // namespace sl
