/*
 * Draws a tile's state onto the parts its template wired in. The label and face colour come from
 * the level, the link bar from the board's tables for the link direction, and the fall and pop-in
 * from an animator trigger and a scale tween. A part that is null skips its own effect and leaves
 * the others working.
 */
#include "linkboard/BlockEntity.h"

#include <cstdint>

#include "linkboard/LinkGameManager.h"
#include "model/GameConst.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"
#include "platform/Tween.h"

namespace sl {
namespace {

// Suffixes of the levels 12..19, 20..29, ..., 90..99: each decade of levels shows 2^(n - decade) and a letter.
constexpr char kSuffixes[] = {'K', 'M', 'B', 'T', 'U', 'Y', 'I', 'X', 'A'};
constexpr int kLargestLevel = 99;

}  // namespace

std::string BlockEntity::ToShowNumber(int nBlockNumber) {
  if (nBlockNumber > kLargestLevel) return "$";
  // Levels below 0 have no power of two to show; they read as 2^0.
  const int n = nBlockNumber < 0 ? 0 : nBlockNumber;
  if (n <= 11) return std::to_string(uint64_t{1} << n);
  // Levels 10 and 11 were written out in full above, so this starts at 12 with 2^2 = "4K" and ends
  // at 19 with "512K".
  if (n < 20) return std::to_string(uint64_t{1} << (n - 10)) + kSuffixes[0];
  // Level 37 gives decade 3, so 2^7 and kSuffixes[2] make "128B". The cap at 99 keeps the suffix
  // index at 8 or below.
  const int decade = n / 10;
  return std::to_string(uint64_t{1} << (n - decade * 10)) + kSuffixes[decade - 1];
}

void BlockEntity::Initialize(int nNumber) {
  if (LinkLine) LinkLine->SetActive(false);
  if (NumberText) NumberText->text = ToShowNumber(nNumber);
  if (SR && GameConst::Instance) SR->color = GameConst::Instance->GetColor(nNumber);
}

void BlockEntity::OnLink(Vector2 rDirection) {
  LinkGameManager* board = LinkGameManager::Instance;
  if (!LinkLine || !board) return;
  const Vector3* position = LinkGameManager::Lookup(board->LinkPositionsDict, rDirection);
  const Vector3* scale = LinkGameManager::Lookup(board->LinkScalesDict, rDirection);
  if (!position || !scale) return;
  LinkLine->SetLocalPosition(*position);
  LinkLine->SetLocalScale(*scale);
  LinkLine->SetActive(true);
}

void BlockEntity::OnCancelLink() {
  if (LinkLine) LinkLine->SetActive(false);
}

void BlockEntity::DoMove() {
  if (Anim) Anim->SetTrigger("scale");
}

void BlockEntity::OnCollect() {
  const float time = LinkGameManager::Instance ? LinkGameManager::Instance->BlockSpawnTime : 0;
  gameObject().SetLocalScale({0, 0, 1});
  Tween::Scale(gameObject(), Vector3::one(), time).SetEase(Ease::OutBack);
}

void BlockEntity::OnRelease() {
  if (LinkLine) LinkLine->SetActive(false);
}

}  // namespace sl
