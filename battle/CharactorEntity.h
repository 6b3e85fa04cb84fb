// A soldier's body: its animator, the model whose scale shows the level,
// its local-avoidance movement controller, the receiver of the attack
// clip's hit moment and the ground shadow. The template wires the parts;
// the brain (Charactor) drives them.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Animator;
class AnimationEventReceiver;
class AvoidanceAgent;
class GameObject;
class SpriteRenderer;

class CharactorEntity : public Component {
 public:
  // Animator integer parameter written by the brain: 1 stand, 2 run, 3-5 attacks.
  static constexpr const char* kStateParameter = "state";

  // Parts of the template, set when it is built.
  Animator* Anim = nullptr;
  GameObject* ModelTran = nullptr;
  AvoidanceAgent* Controller = nullptr;
  AnimationEventReceiver* AnimationEventWatcher = nullptr;
  SpriteRenderer* ShadowRenderer = nullptr;

  // Scales the model.
  void Initialize(Vector3 rScale);
  // Tints the ground shadow.
  void SetShadowColor(Color rColor);
  // Sets the animator's "state".
  void SetState(int nStateID);
  void OnCollect() {}
  // Back to the animator's default state and parameters.
  void OnRelease();
};

}  // namespace sl
