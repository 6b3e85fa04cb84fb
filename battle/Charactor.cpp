/*
 * Turns a soldier's target and position into a state, an animation and a step for each frame.
 * OnCollect subscribes it to the round events, Initialize loads its figures and presents it to the
 * manager, and StartFight lets Update call Think. SetTarget and Think share mState and mTarget, so
 * a change to one's transitions has to fit the other's. Damage goes from CheckAttack to the
 * target's OnAttack, and OnDie reports the death before OnRelease clears the soldier for its next
 * use.
 */
#include "battle/Charactor.h"

#include <algorithm>
#include <cmath>

#include "battle/AnimationEventReceiver.h"
#include "battle/BattleGameManager.h"
#include "battle/Building.h"
#include "battle/CharactorEntity.h"
#include "battle/ParticleManager.h"
#include "core/GameEvent.h"
#include "model/GameConst.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/AvoidanceAgent.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace sl {

namespace {

constexpr float kTiny = 1e-6f;

float AttackSqrDistance() { return GameConst::Instance ? GameConst::Instance->AttackSqrDistance : 0.0f; }

// `current` turned toward `target` by at most `maxRadians`, its length kept.
Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadians) {
  const float currentLength = current.magnitude();
  const float targetLength = target.magnitude();
  // A vector of almost no length has no direction, and dividing by it would give unusable numbers.
  if (currentLength < kTiny || targetLength < kTiny) return current;
  const Vector3 from = current / currentLength;
  const Vector3 to = target / targetLength;
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
  const float angle = std::acos(std::clamp(Vector3::Dot(from, to), -1.0f, 1.0f));
  if (angle <= maxRadians) return to * currentLength;
  Vector3 axis = Vector3::Cross(from, to);
  if (axis.sqrMagnitude() < kTiny * kTiny) axis = Vector3::up();  // opposite: turn about the vertical
  return (Quaternion::AngleAxis(maxRadians * kRad2Deg, axis) * from) * currentLength;
}

}  // namespace

// A soldier destroyed while in use must leave the events, or they would call into freed memory.
Charactor::~Charactor() { Unsubscribe(); }

void Charactor::Awake() {
  mCharactor = gameObject().GetComponent<CharactorEntity>();
  // Added once and kept through every pool cycle, unlike the round events, which are joined in
  // OnCollect and left in OnRelease.
  if (mCharactor && mCharactor->AnimationEventWatcher)
    mCharactor->AnimationEventWatcher->AttackBegin.Add(this, &Charactor::CheckAttack);
}

void Charactor::Update() {
  const BattleGameManager* manager = BattleGameManager::Instance;
  if (mThinkEnable && !(manager && manager->Suspended())) Think();
}

float Charactor::HpPercent() const {
  // 30 of 120 points give 0.25. The clamp covers a last hit that takes mHP below 0, and the 1
  // keeps a zero mFullHp from dividing by zero.
  return std::clamp(static_cast<float>(mHP) / static_cast<float>(std::max(1, mFullHp)), 0.0f, 1.0f);
}

void Charactor::SetAnimState(int nState) {
  if (mCharactor) mCharactor->SetState(nState);
}

void Charactor::Initialize(int nID, int nLevel, CampType rCamp) {
  // Set before the other overload runs, because that one ends by handing the soldier to the
  // manager.
  mID = nID;
  Initialize(nLevel, rCamp);
}

void Charactor::Initialize(int nLevel, CampType rCamp) {
  mThinkEnable = false;
  mLastHitTime = -1;
  mState = CharactorState::None;
  mLevel = nLevel;
  mCamp = rCamp;
  // EnemyContainer is already turned half round, so no local rotation means facing -z.
  if (rCamp == CampType::Enemy) transform().SetLocalRotation(Quaternion::identity());
  if (GameConst* gc = GameConst::Instance) {
    const CharactorAttribute attr = gc->GetCharAttrbute(nLevel);
    // Both are set together, so a reused soldier starts with full points.
    mFullHp = mHP = attr.Hp;
    mAttack = attr.Attack;
    mScale = {attr.Scale, attr.Scale, attr.Scale};
    mSpeed = attr.Speed;
  }
  if (mCharactor) mCharactor->Initialize(mScale);
  const int mapIndex = Model::Instance().Game().MapIndex();
  // The shadow is tinted only when the map differs from the last one seen. The index starts at 0,
  // so a new soldier on map 0 keeps its template's colour.
  if (mapIndex != mMapShadowIndex) {
    mMapShadowIndex = mapIndex;
    if (mCharactor && GameConst::Instance) mCharactor->SetShadowColor(GameConst::Instance->GetMapShadowColor(mapIndex));
  }
  mForwardDirection = rCamp == CampType::Enemy ? Vector3(0, 0, -1) : Vector3(0, 0, 1);
  // Comes last, so the manager receives a soldier whose level, side and points are in place.
  if (BattleGameManager* manager = BattleGameManager::Instance) manager->OnCharactorBorn(this);
}

void Charactor::SetTarget(Charactor* rTarget) {
  mTarget = rTarget;
  if (!rTarget) {
    // A soldier fresh from Initialize is in None and stands; from other states, losing the target
    // means running on. The values 1 and 2 are also the animator's.
    mState = mState != CharactorState::None ? CharactorState::Run : CharactorState::Idle;
    SetAnimState(static_cast<int>(mState));
    return;
  }
  if (!mThinkEnable) {
    mState = CharactorState::Idle;
    return;
  }
  const Vector3 d = rTarget->transform().position() - transform().position();
  const float q = d.sqrMagnitude();
  // Both sides are squared here, which saves the square root.
  if (q > AttackSqrDistance()) {
    if (mState != CharactorState::Run) {
      mState = CharactorState::Run;
      SetAnimState(2);
    }
    return;
  }
  if (q < kTiny) return;  // standing on the target: no way to face it
  // Over the squared distance, as the game has always measured it here.
  const Vector3 fwd = transform().forward();
  const float f = std::fabs((fwd.x * d.x + fwd.z * d.z) / q);
  if (mState == CharactorState::Run && f >= kFacingThreshold) {
    mState = CharactorState::Fight;
    SetFightState();
  } else if (mState == CharactorState::Fight && f < kFacingThreshold) {
    mState = CharactorState::Run;
    SetAnimState(2);
  }
}

void Charactor::Think() {
  BattleGameManager* manager = BattleGameManager::Instance;
  AvoidanceAgent* agent = mCharactor ? mCharactor->Controller : nullptr;
  if (!mTarget) {
    // The animator is written only on the change, not on each frame of the run.
    if (mState != CharactorState::Run) {
      mState = CharactorState::Run;
      SetAnimState(2);
    }
    const Vector3 position = transform().position();
    if (manager) {
      const float z = position.z;
      // The base is hit first: if that ends the game, the field is already
      // cleared when this soldier's death runs.
      if (mCamp == CampType::Player && manager->EnemyContainer && z > manager->EnemyContainer->position().z) {
        if (manager->EnemyBuilding) manager->EnemyBuilding->OnAttack(mAttack);
        OnDie();
      } else if (mCamp == CampType::Enemy && manager->PlayerContainer && z < manager->PlayerContainer->position().z) {
        if (manager->PlayerBuilding) manager->PlayerBuilding->OnAttack(mAttack);
        OnDie();
      }
    }
    if (!isUsing()) return;  // died at the line: the next spawn places it anew
    if (agent)
      agent->SetDestination(position + mForwardDirection * kRunAheadDistance, mSpeed, mSpeed + kExtraAvoidanceSpeed);
    MoveStep(position);
    return;
  }

  // Read once: nothing below moves either soldier before MoveStep.
  const Vector3 position = transform().position();
  const Vector3 targetPosition = mTarget->transform().position();
  const Vector3 d = targetPosition - position;
  const float m = d.magnitude();
  // The plain distance against the squared range, as the game has always done here.
  if (m > AttackSqrDistance()) {
    // Only standing soldiers change state here. One in Fight keeps it, and SetTarget is where it
    // turns back to Run.
    if (mState == CharactorState::None || mState == CharactorState::Idle) {
      mState = CharactorState::Run;
      SetAnimState(2);
    }
    if (agent) agent->SetDestination(targetPosition, mSpeed, mSpeed + kExtraAvoidanceSpeed);
    MoveStep(position);
    return;
  }
  // Keeps the facing test below from dividing by zero.
  if (m < kTiny) return;
  const Vector3 fwd = transform().forward();
  const float f = std::fabs((fwd.x * d.x + fwd.z * d.z) / m);
  if (mState == CharactorState::Run && f >= kFacingThreshold) {
    mState = CharactorState::Fight;
    SetFightState();
  } else if ((mState == CharactorState::Run || mState == CharactorState::Fight) && f < kFacingThreshold) {
    // Turns on the spot without leaving Fight. From 90 degrees (1.57 radians) off, twelve turns of
    // 0.1 leave 0.37, whose cosine 0.93 passes the 0.9 threshold.
    transform().SetForward(RotateTowards(fwd, d, kTurnPerFrame));
  }
}

void Charactor::MoveStep(Vector3 rPosition) {
  AvoidanceAgent* agent = mCharactor ? mCharactor->Controller : nullptr;
  if (!agent) return;
  transform().SetPosition(rPosition + agent->MoveDelta(rPosition, Time::deltaTime()));
}

int Charactor::FightStateOf(int nLevel) {
  // Levels repeat in sevens: 1, 8 and 15 give 5, levels 2, 9 and 16 give 3, and the rest give 4.
  if ((nLevel - 1) % 7 == 0) return 5;
  if ((nLevel - 2) % 7 == 0) return 3;
  return 4;
}

void Charactor::SetFightState() { SetAnimState(FightStateOf(mLevel)); }

void Charactor::CheckAttack() {
  // The call comes from the clip and not from Think, so state and target are checked again at the
  // hit moment.
  if (mState == CharactorState::Fight && mTarget) mTarget->OnAttack(mAttack);
}

void Charactor::OnAttack(int nDamage) {
  if (ParticleManager* particles = ParticleManager::Instance)
    particles->PlayFightParticle(transform().position() + transform().forward());
  mLastHitTime = Time::time();
  mHP -= nDamage;
  if (mHP <= 0) OnDie();
}

void Charactor::OnDie() {
  // The effect needs the position now, since OnRelease moves the soldier to its container's
  // origin.
  if (ParticleManager* particles = ParticleManager::Instance) {
    if (mCamp == CampType::Enemy)
      particles->PlayEnemyParticle(transform().position());
    else
      particles->PlayPlayerParticle(transform().position());
  }
  AudioPlayer::Play("WaterBubble");
  // Told before the release, while the soldier still has its state and target.
  if (BattleGameManager* manager = BattleGameManager::Instance) manager->OnCharactorDie(this);
  OnRelease();
}

void Charactor::OnStartFight() { mThinkEnable = true; }

void Charactor::OnRoundWin() {
  // Lasts until the next Initialize reads the level's own speed.
  if (GameConst::Instance) mSpeed = GameConst::Instance->CharWinSpeed;
}

void Charactor::OnCollect() {
  // The flag keeps a repeated call from adding the handlers twice, and tells Unsubscribe whether
  // there is anything to remove.
  if (!mSubscribed) {
    GameEvent::StartFight.Add(this, &Charactor::OnStartFight);
    GameEvent::RoundWin.Add(this, &Charactor::OnRoundWin);
    mSubscribed = true;
  }
  if (mCharactor) mCharactor->OnCollect();
  PoolingObject::OnCollect();
}

void Charactor::Unsubscribe() {
  if (!mSubscribed) return;
  GameEvent::StartFight.Remove(this, &Charactor::OnStartFight);
  GameEvent::RoundWin.Remove(this, &Charactor::OnRoundWin);
  mSubscribed = false;
}

void Charactor::OnRelease() {
  // A pooled soldier must not hear StartFight, or it would begin to think off the field.
  Unsubscribe();
  // Clears only this soldier's own target; others still aiming at it keep their pointer until
  // SetTarget is called on them.
  mTarget = nullptr;
  mState = CharactorState::Idle;
  mThinkEnable = false;
  if (mCharactor) mCharactor->OnRelease();
  transform().SetLocalPosition(Vector3::zero());
  PoolingObject::OnRelease();
}

}  // namespace sl
