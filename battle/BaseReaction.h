// How a base answers its hits on the field: it flashes and shakes, the
// damage rises above it as a number, and when its hit points run out it breaks (tilts,
// sinks and darkens, with debris thrown out). A new game stands it up again.
// Listens to the bases' hit point events for its side while enabled and only
// moves, scales and tints its own object.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/CampType.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class SpriteRenderer;
class TextMesh;

class BaseReaction : public Component {
 public:
  // Seconds of a hit's shake, and how far it throws the base (world units).
  static constexpr float kShakeTime = 0.35f;
  static constexpr float kShakeAmplitude = 0.18f;
  // Seconds a hit reddens the base, and how much of its green and blue the flash takes.
  static constexpr float kFlashTime = 0.15f;
  static constexpr float kFlashRed = 0.5f;
  // Seconds the damage number stays, and how high it rises.
  static constexpr float kDamageTime = 0.9f;
  static constexpr float kDamageRise = 1.2f;
  // Seconds the fall takes; the broken base's tilt (degrees), height and shade.
  static constexpr float kBreakTime = 0.6f;
  static constexpr float kBrokenTilt = 8;
  static constexpr float kBrokenHeight = 0.45f;
  static constexpr float kBrokenShade = 0.5f;

  ~BaseReaction() override;

  // Set by the scene. The damage number stands apart from the base, so the
  // base's fall does not take it along.
  CampType Camp = CampType::None;
  TextMesh* DamageText = nullptr;

  // Handlers of BuildingMaxHpChange (a new game) and BuildingHpChange.
  void OnMaxHp(CampType rCamp, int nMaxHp);
  void OnHp(CampType rCamp, int nHp);

  bool Shaking() const { return mShakeLeft > 0; }
  bool Broken() const { return mBroken; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Unsubscribe();
  void StandUp();
  void ApplyBreak(float amount);
  void ReadColors();
  void Tint(float hurt, float shade);

  bool mSubscribed = false;
  int mHp = -1;  // last hit points seen; negative before the first
  Vector3 mHome;
  float mShakeLeft = 0;
  float mFlashLeft = 0;
  Vector3 mDamageHome;
  float mDamageAge = -1;  // seconds since the damage number appeared; negative: none
  int mDamageShown = 0;
  bool mBroken = false;
  float mBreakAge = 0;
  // The base's sprites and their own colours, read at its first hit of a game.
  std::vector<std::pair<SpriteRenderer*, Color>> mColors;
};

}  // namespace sl
