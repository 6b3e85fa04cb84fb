/*
 * Plays pooled battle effects. Death and fight requests go through Play, which takes a free
 * effect, reclaims older ones or builds a new one, then records it as in use; the win effects
 * bypass the pools.
 */
#include "battle/ParticleManager.h"

#include <cstddef>

#include "platform/ParticleSystem.h"
#include "platform/Scene.h"

namespace sl {

void ParticleManager::PlayPlayerParticle(Vector3 rPos) {
  Play(DeathParticle, UsingDeathParticle, DeathParticleObj, rPos);
}

void ParticleManager::PlayEnemyParticle(Vector3 rPos) {
  Play(DeathParticle, UsingDeathParticle, DeathParticleObj, rPos);
}

void ParticleManager::PlayFightParticle(Vector3 rPos) {
  Play(FightParticle, UsingFightParticle, FightParticleObj, rPos + Vector3(0, 2, 0));
}

void ParticleManager::PlayWinParticle() {
  for (size_t i = 0; i < WinParticleArray.size(); ++i)
    if (ParticleSystem* ps = WinParticleArray[i]) ps->Play();
}

void ParticleManager::Play(std::vector<ParticleSystem*>& rFree, std::vector<ParticleSystem*>& rUsing,
                           const Template& rTemplate, Vector3 rPos) {
  ParticleSystem* effect = nullptr;
  // With PoolCount 4 and five effects out, the sixth request frees the two oldest, reuses the
  // first and leaves four out. A reclaimed effect may still be playing.
  if (rFree.empty() && static_cast<int>(rUsing.size()) > PoolCount) {
    const size_t n = rUsing.size();
    if (n >= 2) {
      // The older half, oldest first.
      const auto half = rUsing.begin() + static_cast<std::ptrdiff_t>(n / 2);
      rFree.insert(rFree.end(), rUsing.begin(), half);
      rUsing.erase(rUsing.begin(), half);
    }
  }
  if (!rFree.empty()) {
    effect = rFree.front();
    rFree.erase(rFree.begin());
    effect->gameObject().SetPosition(rPos);
  } else {
    GameObject* parent = GameField ? GameField : (Scene::Current() ? &Scene::Current()->root() : nullptr);
    // Without a parent or a template the request is dropped and nothing is recorded as in use.
    if (!parent || !rTemplate) return;
    Scene* scene = parent->scene();
    GameObject& made = scene ? scene->Instantiate(rTemplate, *parent) : rTemplate(*parent);
    made.SetPosition(rPos);
    effect = made.GetComponentInChildren<ParticleSystem>();
    // A template that brings no particle system gets one, so effect is not null below.
    if (!effect) effect = &made.AddComponent<ParticleSystem>();
  }
  effect->Play();
  // Appending at the back keeps the list oldest first, which the split above relies on.
  rUsing.push_back(effect);
}

}  // namespace sl
