// The screen of a game being played: the round countdown and the round
// banner while the game runs; when it ends, the win or loss panel with the
// prize just paid (trophies 70 % of the time, coins otherwise), a rewarded
// video offered for an extra reward, and the continue button that starts
// the next game at once. While a video is offered the continue button
// comes only after five seconds (or when the video closes). Driven by the
// battle's and the advertising manager's events; it pays through the
// player model.
#pragma once

#include <string>

#include "core/RewardType.h"
#include "platform/Routine.h"
#include "ui/UIBoxBase.h"

namespace sl {

class Animator;
class GameObject;
class Image;
class Text;

class GameView : public UIBoxBase {
 public:
  // Sprites of the GUI atlas for each kind of reward.
  static constexpr const char* kAtlas = "GUI";
  static constexpr const char* kTrophySprite = "Icon_ColorIcon_Trophy02_l";
  static constexpr const char* kCoinSprite = "itemicon_coin_gold_dollar";
  static constexpr const char* kHeartSprite = "Icon_Heart";
  static constexpr const char* kMapSprite = "Icon_ColorIcon_Map01";
  // Percent of results that pay trophies rather than coins.
  static constexpr int kTrophyPrizeChance = 70;
  // Seconds a reward offer holds back the continue button.
  static constexpr float kGameOverDelay = 5.0f;
  // Under "DEFEAT" when the game was lost with the player's base standing.
  static constexpr const char* kBoardFullTips = "The board is full!";
  // How long the ghost game's banner stays at its start.
  static constexpr float kGhostBannerSeconds = 3.0f;
  // What a watched video pays.
  static constexpr int kRewardTrophy = 20;
  static constexpr int kRewardCoin = 20;

  // Widgets, found by Wire.
  GameObject* SuccessObj = nullptr;
  GameObject* FailObj = nullptr;
  GameObject* CountDownObj = nullptr;
  GameObject* ContinueBtn = nullptr;
  GameObject* WinTrophyObj = nullptr;
  GameObject* WinCoinObj = nullptr;
  GameObject* FailTrophyObj = nullptr;
  GameObject* FailCoinObj = nullptr;
  GameObject* RewardBtnObj = nullptr;
  // Over the board while it takes no swipes: from the countdown's end to the next round.
  GameObject* BoardLockObj = nullptr;
  // At the start of a game whose enemy replays one of the player's games.
  GameObject* GhostBannerObj = nullptr;
  Text* CountDownText = nullptr;
  Text* WinPrizeText = nullptr;
  Text* FailPrizeText = nullptr;
  // Why a game was lost, when the panel alone does not tell (a full board).
  Text* FailReasonText = nullptr;
  Text* RoundText = nullptr;
  Text* RewardCountText = nullptr;
  Animator* FightAnimator = nullptr;
  Image* RewardAdsImage = nullptr;

  ~GameView() override;

  // Adds the screen to its object, finds the widgets and binds the buttons;
  // the banner's animator comes from assets/ui/anim/RoundBanner.json, whose
  // clips show the banner while the fight clip plays and hide it otherwise.
  static bool Wire(GameObject& screen, std::string& error);

  // Resets to the playing look (panels and offers hidden, empty countdown),
  // hides the dim backdrop and shows the screen.
  void ShowBox() override;

  void OnCountDown(int nTime);
  void OnStartFight();
  // Shows the ghost banner for a while.
  void OnGhostGameStart();
  void OnGameFail();
  void OnGameSuccess();
  // Offers a rewarded video when one is ready, else shows the continue button.
  void InitRewardBtn();
  void StartGameOverCoroutine();
  void StopGameOverCoroutine();
  void OnBtnReward_Clicked();
  // A rewarded video closed: pays what it was for when it was watched through.
  void OnRawardAdsClose(bool bResult, RewardType rRewardType);
  // Starts the next game; an interstitial first unless a video was played.
  void ContinueGame();
  // A full-screen ad came up or went: the battle holds still while it is up.
  void OnFullScreenAd(bool bShown);

  bool AdsPlayed() const { return mAdsPlayed; }
  RewardType OfferedRewardType() const { return mRewardType; }
  bool GameOverTimerRunning() const { return mGameOverCoroutine.IsRunning(); }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The shared steps of a won or lost game's result.
  void ShowResult(bool bWin);
  Routine GameOverRoutine();
  Routine GhostBannerRoutine();
  void HideGhostBanner();

  bool mAdsPlayed = false;
  RewardType mRewardType = RewardType::Trophy;
  RoutineHandle mGameOverCoroutine;
  RoutineHandle mGhostBannerCoroutine;
};

}  // namespace sl
