/*
 * Carries one pooled tile through its time on the link board: it is given a level and a cell,
 * joins or leaves the chain, takes a merged level, falls and is released. The pointer handlers
 * only test the board's state and pass the tile on to LinkGameManager, which calls back into
 * OnLink, OnMerge or OnCancelLink. Link flag and chain index are kept here, while the look is left
 * to the BlockEntity, if the object has one.
 */
#include "linkboard/LinkBlock.h"

#include "linkboard/BlockEntity.h"
#include "linkboard/LinkGameManager.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/GameObject.h"
#include "platform/Tween.h"

namespace sl {

void LinkBlock::Awake() { FindBlock(); }

void LinkBlock::FindBlock() {
  if (mBlock) return;
  gameObject().SetLocalRotation(Quaternion::identity());
  mBlock = gameObject().GetComponent<BlockEntity>();
}

void LinkBlock::Initialize(int nNumber, Vector2Int rGrid) {
  FindBlock();  // a tile made under a hidden parent has not woken yet
  mNumber = nNumber;
  mGrid = rGrid;
  if (mBlock) mBlock->Initialize(nNumber);
}

void LinkBlock::Initialize(int nID, int nNumber, Vector2Int rGrid) {
  mID = nID;
  Initialize(nNumber, rGrid);
}

void LinkBlock::DoMove(Vector2Int rTargetGrid) {
  // A tile already in its cell starts no tween, so no OnMoveEnd follows for it.
  if (mGrid == rTargetGrid) return;
  LinkGameManager* board = LinkGameManager::Instance;
  if (!board) return;
  if (mBlock) mBlock->DoMove();
  // The target is relative to the present height: at y 500 with a GridDistance of 100, falling
  // from row 5 to row 3 gives 500 + 100 * (3 - 5) = 300.
  const float to = gameObject().localPosition().y + board->GridDistance * static_cast<float>(rTargetGrid.y - mGrid.y);
  Tween::LocalMoveY(gameObject(), to, board->BlockMoveTime).SetEase(Ease::Linear).OnComplete([this, rTargetGrid] {
    // The cell changes before the board is told, so OnMoveEnd finds the tile in its new place. The
    // board is looked up again because it may have gone during the fall.
    mGrid = rTargetGrid;
    if (LinkGameManager* owner = LinkGameManager::Instance) owner->OnMoveEnd();
  });
}

void LinkBlock::OnLink(int nLinkIndex) {
  IsLink = true;
  mLinkIndex = nLinkIndex;
}

void LinkBlock::OnLink(int nLinkIndex, Vector2 rLinkDirection) {
  OnLink(nLinkIndex);
  if (mBlock) mBlock->OnLink(rLinkDirection);
}

void LinkBlock::OnMerge(int nNumber) {
  IsLink = false;
  mNumber = nNumber;
  mLinkIndex = -1;
  if (mBlock) {
    mBlock->Initialize(nNumber);
    mBlock->OnCollect();
  }
}

void LinkBlock::OnCancelLink() {
  IsLink = false;
  mLinkIndex = -1;
  if (mBlock) mBlock->OnCancelLink();
}

void LinkBlock::OnCollect() {
  FindBlock();
  IsLink = false;
  if (mBlock) mBlock->OnCollect();
  PoolingObject::OnCollect();
}

void LinkBlock::OnRelease() {
  IsLink = false;
  mLinkIndex = -1;
  if (mBlock) mBlock->OnRelease();
  // A tile taken off the board mid-fall or mid-pop-in must not land later.
  Tween::Kill(gameObject());
  PoolingObject::OnRelease();
}

void LinkBlock::OnPointerDown(const PointerEventData&) {
  LinkGameManager* board = LinkGameManager::Instance;
  if (board && board->TakesInput()) board->AddLinkBlock(this);
}

void LinkBlock::OnPointerEnter(const PointerEventData&) {
  LinkGameManager* board = LinkGameManager::Instance;
  if (!board || !board->TakesInput() || !board->IsMouseDown) return;
  // A linked tile is passed on whatever its level, which lets the board back-track; an unlinked
  // one must match the chain's level.
  if (IsLink)
    board->EnterLinkBlock(this);
  else if (mNumber == board->LinkNumber())
    board->AddLinkBlock(this);
}

void LinkBlock::OnPointerUp(const PointerEventData&) {
  LinkGameManager* board = LinkGameManager::Instance;
  if (!board || !board->GameOn) return;
  // The first lift of the first game, or of the first link game, ends the hand hint.
  Model::Instance().Tutorial().CheckLinkHint();
  board->DoLink();
}

}  // namespace sl
