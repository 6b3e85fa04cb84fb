// A soldier's brain: its side, level, attack and hit points, and the choice
// between standing, running and fighting. Pooled: the battle manager takes
// soldiers from one pool per template, gives them targets, and is told of
// every birth and death. A soldier stands through the countdown, thinks
// every frame from StartFight on, deals its hits only at the attack clip's
// hit moment, and runs into the opposing base when nobody is left to fight.
#pragma once

#include <cstdint>

#include "battle/CharactorState.h"
#include "core/CampType.h"
#include "core/PoolingObject.h"
#include "platform/Math.h"

namespace sl {

class CharactorEntity;

class Charactor : public PoolingObject {
 public:
  // Facing test: the share of the way to the target that lies ahead.
  static constexpr float kFacingThreshold = 0.9f;
  // Most a soldier turns toward its target in one frame, in radians.
  static constexpr float kTurnPerFrame = 0.1f;
  // How far ahead a soldier without a target aims.
  static constexpr float kRunAheadDistance = 10.0f;
  // Extra speed the avoidance may use to get out of the way.
  static constexpr float kExtraAvoidanceSpeed = 2.0f;

  ~Charactor() override;

  int32_t ID() const { return mID; }
  void SetID(int32_t nID) { mID = nID; }
  CampType Camp() const { return mCamp; }
  int32_t MapShadowIndex() const { return mMapShadowIndex; }
  int32_t Level() const { return mLevel; }
  int32_t Attack() const { return mAttack; }
  int32_t FullHp() const { return mFullHp; }
  int32_t HP() const { return mHP; }
  Charactor* Target() const { return mTarget; }
  // HP over FullHp, 0 to 1.
  float HpPercent() const;
  // Scene time of the last hit taken (negative: none since it took the field); drawing flashes it.
  double LastHitTime() const { return mLastHitTime; }
  CharactorState State() const { return mState; }
  bool ThinkEnable() const { return mThinkEnable; }
  float Speed() const { return mSpeed; }
  Vector3 ForwardDirection() const { return mForwardDirection; }
  CharactorEntity* Entity() const { return mCharactor; }

  // Prepares a soldier just taken from its pool; tells the manager of its birth.
  void Initialize(int nLevel, CampType rCamp);
  void Initialize(int nID, int nLevel, CampType rCamp);
  // Sets the target (none allowed) and adjusts the state.
  void SetTarget(Charactor* rTarget);
  // The soldier is hit.
  void OnAttack(int nDamage);
  // Handlers of StartFight and RoundWin.
  void OnStartFight();
  void OnRoundWin();
  // Handler of the body's AttackBegin: the hit moment of the attack animation.
  void CheckAttack();
  // The soldier dies and goes back to its pool.
  void OnDie();
  void OnCollect() override;
  void OnRelease() override;
  // The per-frame decision while thinking.
  void Think();
  // Chooses the attack animation by level.
  void SetFightState();
  // The attack animation ("state" 3, 4 or 5) of a level.
  static int FightStateOf(int nLevel);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void SetAnimState(int nState);
  // Moves by the avoidance's delta from `rPosition`, the soldier's world position now.
  void MoveStep(Vector3 rPosition);
  void Unsubscribe();

  int32_t mID = 0;
  CampType mCamp = CampType::None;
  int32_t mMapShadowIndex = 0;
  int32_t mLevel = 0;
  int32_t mAttack = 100;
  int32_t mFullHp = 100;
  int32_t mHP = 100;
  Charactor* mTarget = nullptr;
  CharactorEntity* mCharactor = nullptr;
  Vector3 mScale = Vector3::one();
  bool mThinkEnable = false;
  float mSpeed = 0;
  Vector3 mForwardDirection;
  CharactorState mState = CharactorState::Idle;
  bool mSubscribed = false;
  double mLastHitTime = -1;
};

}  // namespace sl
