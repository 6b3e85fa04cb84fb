// The local stand-in for a rewarded video: a full-screen screen that counts
// five seconds down and then grants the reward; its close button can be
// pressed at any time, and closing before the reward moment earns nothing.
// The ad provider hears of the reward moment, the close and a tap on the
// video through the three callbacks.
#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace sl {

class Button;
class GameObject;
class Text;

class RewardedAdView : public Component {
 public:
  static constexpr int kRewardSeconds = 5;
  static constexpr const char* kRewardedText = "Reward earned!";
  // The reward line is set smaller than the big countdown digits, so it
  // sits inside the card with a margin on both sides.
  static constexpr int kRewardedFontSize = 60;
  static constexpr const char* kWatchHint = "Watch to the end to earn the reward";
  static constexpr const char* kRewardedHint = "Close the video to collect";

  Text* CountDownText = nullptr;
  Text* HintText = nullptr;
  Button* CloseBtn = nullptr;
  Button* VideoBtn = nullptr;

  std::function<void()> OnRewardMoment;
  std::function<void()> OnClosed;
  std::function<void()> OnClicked;

  // Adds the view to the screen built from assets/ui/AdRewarded.json and binds its buttons.
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen and starts the countdown from the top.
  void Play();
  // Whether the video shown last reached its reward moment.
  bool Rewarded() const { return mRewarded; }

  void OnBtnClose_Clicked();
  void OnBtnVideo_Clicked();

 private:
  Routine CountDown();
  RoutineHandle mCountDown;
  int mDigitFontSize = 0;  // the layout's size, for the countdown
  bool mRewarded = false;
};

}  // namespace sl
