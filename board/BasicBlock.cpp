#include "board/BasicBlock.h"

#include <array>
#include <cstdint>

#include "battle/BattleGameManager.h"
#include "battle/Charactor.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "model/GameConst.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"
#include "platform/Tween.h"

namespace sl {
namespace {

constexpr int kMaxShownLevel = 62;

}  // namespace

BasicBlock::~BasicBlock() {
  // A tile that goes with its scene while in use must not stay subscribed.
  GameEvent::BlockMove.Remove(this, &BasicBlock::DoMove);
}

const std::string& BasicBlock::NumberText(int nNumber) {
  static const std::array<std::string, kMaxShownLevel + 1> texts = [] {
    std::array<std::string, kMaxShownLevel + 1> made;
    for (int n = 0; n <= kMaxShownLevel; ++n) made[static_cast<size_t>(n)] = std::to_string(uint64_t{1} << n);
    return made;
  }();
  static const std::string none;
  return nNumber >= 0 && nNumber <= kMaxShownLevel ? texts[static_cast<size_t>(nNumber)] : none;
}

void BasicBlock::Awake() { FindParts(); }

void BasicBlock::FindParts() {
  if (mPartsFound) return;
  mPartsFound = true;
  gameObject().SetLocalRotation(Quaternion::identity());
  GameObject* body = gameObject().GetChild(0);
  if (!body) return;
  mAnim = body->GetComponent<Animator>();
  if (GameObject* face = body->GetChild(0)) mSpriteRenderer = face->GetComponent<SpriteRenderer>();
  if (GameObject* label = body->GetChild(1)) mNumberText = label->GetComponent<TextMesh>();
}

void BasicBlock::Initialize(int nNumber, Vector2Int rGrid) {
  FindParts();  // a tile made under a hidden container has not woken yet
  Number = TargetNumber = nNumber;
  Grid = TargetGrid = rGrid;
  ShowNumber();
}

void BasicBlock::PopIn() {
  GameObject* body = gameObject().GetChild(0);
  if (!body) return;
  Tween::Kill(*body);
  body->SetLocalScale({kPopInScale, kPopInScale, 1});
  Tween::Scale(*body, Vector3::one(), kPopInTime).SetEase(Ease::OutBack);
}

void BasicBlock::ShowNumber() {
  if (mNumberText) mNumberText->text = NumberText(Number);
  if (mSpriteRenderer && GameConst::Instance) mSpriteRenderer->color = GameConst::Instance->GetColor(Number);
}

void BasicBlock::DoMove() {
  if (TargetGrid == Grid) {
    // A tile that stays only has something to do at the end of the swipe
    // when another tile merges into it; the others skip the wait.
    if (Merged()) Tween::DelayedCall(kStepTime, [this] { DoMerge(); }).SetTarget(*this);
    return;
  }
  Grid = TargetGrid;
  Game2048Manager* board = Game2048Manager::Instance;
  const Vector3 to = board ? board->GridToPosition(Grid) : gameObject().localPosition();
  Tween::LocalMove(gameObject(), to, kStepTime).OnComplete([this] { OnSlideEnd(); });
}

void BasicBlock::OnSlideEnd() {
  // The last slide of a swipe brings the swipe's new tile.
  if (Game2048Manager* board = Game2048Manager::Instance) board->OnMoveEnd();
  DoMerge();
}

void BasicBlock::DoMerge() {
  if (TargetNumber == 0) {
    OnRelease();
    return;
  }
  if (Number >= TargetNumber) return;
  Number = TargetNumber;
  ShowNumber();
  if (mAnim) mAnim->SetTrigger("merge");
  if (BattleGameManager* battle = BattleGameManager::Instance) {
    const size_t before = battle->LivePlayerDict().size();
    battle->SpawnPlayer(Number);
    // A soldier came of it: the picture shows it travelling from here to the field.
    if (Game2048Manager* board = Game2048Manager::Instance; board && battle->LivePlayerDict().size() > before)
      board->NoteSend(transform().position(), battle->LivePlayerDict().back().second->transform().position(), Number);
  }
  // Reaches the board when it fires, so a board gone by then is not called.
  Tween::DelayedCall(kStepTime, [] {
    if (Game2048Manager* board = Game2048Manager::Instance) board->OnMergeEnd();
  });
}

void BasicBlock::OnCollect() {
  GameEvent::BlockMove.Add(this, &BasicBlock::DoMove);
  PoolingObject::OnCollect();
}

void BasicBlock::OnRelease() {
  GameEvent::BlockMove.Remove(this, &BasicBlock::DoMove);
  PoolingObject::OnRelease();
}

}  // namespace sl
