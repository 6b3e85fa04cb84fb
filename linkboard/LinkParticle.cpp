/*
 * Tweens a pooled particle to its target, then hands the level to the battle and releases the
 * particle.
 */
#include "linkboard/LinkParticle.h"

#include "battle/BattleGameManager.h"
#include "linkboard/LinkGameManager.h"
#include "platform/GameObject.h"
#include "platform/Tween.h"

namespace sl {

void LinkParticle::Initialize(int nLevel, Vector3 rStartPos, Vector3 rEndPos) {
  const float time = LinkGameManager::Instance ? LinkGameManager::Instance->ParticleMoveTime : 0;
  gameObject().SetPosition(rStartPos);
  Tween::Scale(gameObject(), {0.3f, 0.3f, 1}, time);
  Tween::LocalMove(gameObject(), rEndPos, time).SetEase(Ease::InOutQuad).OnComplete([this, nLevel] {
    OnArrive(nLevel);
  });
}

void LinkParticle::OnArrive(int nLevel) {
  // The request precedes the release, so the particle is not given back while its soldier is still
  // owed.
  if (BattleGameManager* battle = BattleGameManager::Instance) battle->SpawnPlayer(nLevel);
  OnRelease();
}

void LinkParticle::OnCollect() {
  gameObject().SetLocalRotation(Quaternion::identity());
  PoolingObject::OnCollect();
}

void LinkParticle::OnRelease() {
  // Shrinks the particle so that its next flight grows from 0.1 to 0.3 again.
  gameObject().SetLocalScale({0.1f, 0.1f, 1});
  PoolingObject::OnRelease();
}

}  // namespace sl
