/*
 * Links the animator on the same object to the AttackBegin event; with no Animator there, nothing
 * is registered and AttackBegin stays silent.
 */
#include "battle/AnimationEventReceiver.h"

#include "platform/Animator.h"
#include "platform/GameObject.h"

namespace sl {

void AnimationEventReceiver::Awake() {
  if (Animator* anim = gameObject().GetComponent<Animator>())
    anim->AddEventReceiver(kAttackBeginEvent, *this, std::function<void()>([this] { OnAttackBegin(); }));
}

void AnimationEventReceiver::OnAttackBegin() { AttackBegin.Invoke(); }

}  // namespace sl
