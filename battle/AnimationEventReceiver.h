// Sits on a soldier's animated model and passes the attack clip's hit
// moment on to the soldier's brain. The animator calls OnAttackBegin at the
// time the clip names; the brain listens to AttackBegin.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

namespace sl {

class AnimationEventReceiver : public Component {
 public:
  // Name of the clip event that marks a hit.
  static constexpr const char* kAttackBeginEvent = "OnAttackBegin";

  // Raised at every hit moment of an attack animation.
  Event<> AttackBegin;

  // Called by the attack animation at its hit moment.
  void OnAttackBegin();

 protected:
  // Registers with the animator of its own object.
  void Awake() override;
};

}  // namespace sl
