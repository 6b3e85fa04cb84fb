// Plays the battle's short effects: a death effect where a soldier dies, a
// fight effect where one is hit, and the win effects placed in the scene.
// Death and fight effects are built from templates on demand and reused;
// since nobody reports when an effect has finished, the older half of a
// kind's effects is taken back whenever more than PoolCount are out. Scene
// singleton.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sl {

class ParticleSystem;

class ParticleManager : public Component {
 public:
  static inline ParticleManager* Instance = nullptr;

  ~ParticleManager() override {
    if (Instance == this) Instance = nullptr;
  }

  // Set by the scene.
  // Effects of one kind that may be out before the older half is reused (at least 1).
  int PoolCount = 4;
  // Parent of every built effect.
  GameObject* GameField = nullptr;
  // Templates; each builds an object carrying a particle system.
  Template DeathParticleObj;
  Template FightParticleObj;
  // Played together when a game is won.
  std::vector<ParticleSystem*> WinParticleArray;

  // Free effects and effects handed out (oldest first), per kind. Short
  // lists that keep their storage, so handing effects out and taking them
  // back does not touch the heap once every effect is built.
  std::vector<ParticleSystem*> DeathParticle;
  std::vector<ParticleSystem*> UsingDeathParticle;
  std::vector<ParticleSystem*> FightParticle;
  std::vector<ParticleSystem*> UsingFightParticle;

  // A player soldier died at rPos (shares the death effects with the enemy).
  void PlayPlayerParticle(Vector3 rPos);
  // An enemy soldier died at rPos.
  void PlayEnemyParticle(Vector3 rPos);
  // A soldier was hit; the effect plays 2 units above rPos.
  void PlayFightParticle(Vector3 rPos);
  // The win effects, where they stand.
  void PlayWinParticle();

 protected:
  void Awake() override { Instance = this; }

 private:
  void Play(std::vector<ParticleSystem*>& rFree, std::vector<ParticleSystem*>& rUsing, const Template& rTemplate,
            Vector3 rPos);
};

}  // namespace sl
