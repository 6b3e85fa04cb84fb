// A small bar that can show a fraction over a soldier: its scaled part
// keeps its full-size y and z and takes the fraction as its x scale.
// Soldiers of this game carry none; it is here for templates that want one.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class GameObject;

class CharactorHp : public Component {
 public:
  // Set by the scene: the bar's scaled part.
  GameObject* HpTran = nullptr;

  // Shows the fraction rHpPercent.
  void UpdateHp(float rHpPercent);

 protected:
  // Remembers the full-size scale.
  void Awake() override;

 private:
  Vector3 mHpScale = Vector3::one();
};

}  // namespace sl
