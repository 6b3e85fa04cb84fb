// Flying reward icons: whenever a reward is paid, every icon takes the
// reward's sprite and the animator plays the named clip ("win", or "fail"
// for a lost game's consolation prize). The clip sends the icons from the
// picture of the prize (named by whoever pays it, just before) to the
// heads-up counter of what was paid. Active for the whole run and in front
// of the other screens; it listens from its start on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "ui/UIBoxBase.h"

namespace sl {

class Animator;
class GameObject;
class IconFlight;
class Image;

class RewardAnimationView : public UIBoxBase {
 public:
  static constexpr const char* kAtlas = "GUI";

  // Heads-up counters the icons of each reward fly to, under the UI root.
  static constexpr const char* kTrophyCounter = "Hud/BtnTrophy/Icon";
  static constexpr const char* kCoinCounter = "Hud/Coin/Icon";

  Animator* RewardAnimator = nullptr;
  std::vector<Image*> AnimationImage;
  IconFlight* Flight = nullptr;

  ~RewardAnimationView() override;

  // The picture of the reward about to be paid: its icons start there. It
  // serves an animation raised in the same frame; without one they start
  // in the middle of the screen.
  void SetNextSource(const GameObject& rSource);

  // Adds the screen to its object, gives it the animator of
  // assets/ui/anim/RewardAnimation.json and takes the images under "Icons";
  // the clips fly the icons while a reward plays and hide them after.
  static bool Wire(GameObject& screen, std::string& error);

  void PlayRewardAnimation(std::string rSpriteName, std::string rTriggerName);

 protected:
  void Start() override;

 private:
  // The next source and the frame it was named in.
  std::optional<Vector2> mNextSource;
  int64_t mNextSourceFrame = -1;
  // Ends of the flight the playing clip starts.
  Vector2 mFrom;
  std::string mCounterPath;
};

}  // namespace sl
