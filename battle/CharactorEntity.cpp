/*
 * Passes the brain's scale, tint and state to the template's parts; each is tested first, so a
 * template lacking one simply does not show that change.
 */
#include "battle/CharactorEntity.h"

#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"

namespace sl {

void CharactorEntity::Initialize(Vector3 rScale) {
  if (ModelTran) ModelTran->SetLocalScale(rScale);
}

void CharactorEntity::SetShadowColor(Color rColor) {
  if (ShadowRenderer) ShadowRenderer->color = rColor;
}

void CharactorEntity::SetState(int nStateID) {
  if (Anim) Anim->SetInteger(kStateParameter, nStateID);
}

void CharactorEntity::OnRelease() {
  if (Anim) Anim->Rebind();
}

}  // namespace sl
