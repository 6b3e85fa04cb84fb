// Flying reward icons: whenever a reward is paid, every icon takes the
// reward's sprite and the animator plays the named clip ("win", or "fail"
// for a lost game's consolation prize). Active for the whole run and in
// front of the other screens; it listens from its start on.
#pragma once

#include <string>
#include <vector>

#include "ui/UIBoxBase.h"

namespace sl {

class Animator;
class GameObject;
class Image;

class RewardAnimationView : public UIBoxBase {
 public:
  static constexpr const char* kAtlas = "GUI";

  Animator* RewardAnimator = nullptr;
  std::vector<Image*> AnimationImage;

  ~RewardAnimationView() override;

  // Adds the screen to its object, gives it the animator of
  // assets/ui/anim/RewardAnimation.json and takes the images under "Icons";
  // the clips show the icons while a reward plays and hide them after.
  static bool Wire(GameObject& screen, std::string& error);

  void PlayRewardAnimation(std::string rSpriteName, std::string rTriggerName);

 protected:
  void Start() override;
};

}  // namespace sl
