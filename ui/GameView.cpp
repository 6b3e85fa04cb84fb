/*
 * Runs the screen through a cycle: ShowBox sets the playing look, battle events update the
 * countdown and banners, and a finished game leads through ShowResult to a paid prize and
 * InitRewardBtn. From there either the continue button is free at once, or a video offer holds it
 * back until a timer or the video's end releases it. ContinueGame clears the result and starts the
 * next battle. mAdsPlayed links the two kinds of ad, so a result that had a video gets no
 * interstitial. Wire must have succeeded before the other methods run, as they use the widgets
 * without checking them.
 */
#include "ui/GameView.h"

#include "battle/BattleGameManager.h"
#include "battle/Building.h"
#include "core/GameEvent.h"
#include "model/GameConst.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/SpriteManager.h"
#include "platform/Text.h"
#include "services/AdsManager.h"
#include "ui/RewardAnimationView.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {

namespace {

constexpr const char* kBannerController = "ui/anim/RoundBanner.json";

// One row of the video offer: the reward, its label and its icon.
struct RewardOffer {
  RewardType type;
  // Display text only. For trophies and coins the amount paid comes from kRewardTrophy and
  // kRewardCoin, so label and constant must be changed together.
  const char* label;
  const char* sprite;
};

constexpr RewardOffer kTrophyOffer{RewardType::Trophy, "+20", GameView::kTrophySprite};
constexpr RewardOffer kCoinOffer{RewardType::Coin, "+20", GameView::kCoinSprite};
constexpr RewardOffer kHpOffer{RewardType::Hp, "+50", GameView::kHeartSprite};
constexpr RewardOffer kMapOffer{RewardType::Map, "+1", GameView::kMapSprite};

// The offer for a draw r of 0..99; a map only while one is still locked.
const RewardOffer& ChooseOffer(int r, bool bMapLocked) {
  // Trophies, coins and hearts get 30 draws each and the map the last 10. A draw of 95 offers a
  // map while one is locked; otherwise it falls back to trophies, which then hold 40 of 100.
  if (r < 30) return kTrophyOffer;
  if (r < 60) return kCoinOffer;
  if (r < 90) return kHpOffer;
  return bMapLocked ? kMapOffer : kTrophyOffer;
}

}  // namespace

// Removes the two handlers added in Start, which OnDisable leaves in place; otherwise the events
// would call into a destroyed view.
GameView::~GameView() {
  GameEvent::RewardAdsClose.Remove(this, &GameView::OnRawardAdsClose);
  AdsManager::FullScreenAdChange.Remove(this, &GameView::OnFullScreenAd);
}

// Stops at the first part it can't find and returns false. The component has been added by then
// and may be partly filled, so a screen that failed here must not be used.
bool GameView::Wire(GameObject& screen, std::string& error) {
  GameView& view = screen.AddComponent<GameView>();
  struct ObjectField {
    GameObject** field;
    const char* path;
  } objects[] = {
      {&view.SuccessObj, "Success"},          {&view.FailObj, "Fail"},
      {&view.CountDownObj, "CountDown"},      {&view.ContinueBtn, "ContinueBtn"},
      {&view.WinTrophyObj, "Success/WinTrophy"}, {&view.WinCoinObj, "Success/WinCoin"},
      {&view.FailTrophyObj, "Fail/FailTrophy"},  {&view.FailCoinObj, "Fail/FailCoin"},
      {&view.RewardBtnObj, "RewardBtn"},     {&view.BoardLockObj, "BoardLock"},
      {&view.GhostBannerObj, "GhostBanner"},
  };
  // Each row pairs the address of a view field with its path, so a new widget needs just one more
  // row.
  for (auto& o : objects)
    if (!(*o.field = FindScreenObject(screen, o.path, error))) return false;
  struct TextField {
    Text** field;
    const char* path;
  } texts[] = {
      {&view.CountDownText, "CountDown/CountDownText"}, {&view.WinPrizeText, "Success/WinPrizeText"},
      {&view.FailPrizeText, "Fail/FailPrizeText"},      {&view.RoundText, "RoundBanner/RoundText"},
      {&view.RewardCountText, "RewardBtn/RewardCountText"}, {&view.FailReasonText, "Fail/FailReasonText"},
  };
  for (auto& t : texts)
    if (!(*t.field = FindScreenWidget<Text>(screen, t.path, error, "text"))) return false;
  if (!(view.RewardAdsImage = FindScreenWidget<Image>(screen, "RewardBtn/RewardAdsImage", error, "image")))
    return false;

  GameObject* banner = FindScreenObject(screen, "RoundBanner", error);
  if (!banner) return false;
  std::string why;
  // The loader's reason goes into `why`, and the file name is put before it so that `error` tells
  // which asset failed.
  auto controller = AnimatorController::Load(kBannerController, why);
  if (!controller) {
    error = std::string(kBannerController) + ": " + why;
    return false;
  }
  view.FightAnimator = &banner->AddComponent<Animator>();
  view.FightAnimator->SetController(controller);
  // The banner is seen while its fight clip plays; the clips switch it.
  Image* ribbon = banner->GetComponent<Image>();
  Text* label = view.RoundText;
  // Captures the pointers by value, because the receivers run after Wire has returned. The ribbon
  // may be null, as the banner need not carry an image; the label was checked above.
  auto showBanner = [ribbon, label](bool bShow) {
    if (ribbon) ribbon->SetEnabled(bShow);
    label->SetEnabled(bShow);
  };
  view.FightAnimator->AddEventReceiver("OnBannerShow", view, [showBanner] { showBanner(true); });
  view.FightAnimator->AddEventReceiver("OnBannerHide", view, [showBanner] { showBanner(false); });

  return BindScreenButton(screen, "ContinueBtn", view, &GameView::ContinueGame, error) &&
         BindScreenButton(screen, "RewardBtn", view, &GameView::OnBtnReward_Clicked, error);
}

// These two are paired with the destructor rather than OnDisable, so an ad's opening or closing is
// still handled while the view is disabled.
void GameView::Start() {
  GameEvent::RewardAdsClose.Add(this, &GameView::OnRawardAdsClose);
  AdsManager::FullScreenAdChange.Add(this, &GameView::OnFullScreenAd);
}

void GameView::OnFullScreenAd(bool bShown) {
  if (BattleGameManager* battle = Links.battle) battle->SuspendGame(bShown);
}

// Each handler added here has its removal in OnDisable. Keep the two lists equal, or a re-enabled
// view would handle an event twice.
void GameView::OnEnable() {
  GameEvent::GameFail.Add(this, &GameView::OnGameFail);
  GameEvent::GameSuccess.Add(this, &GameView::OnGameSuccess);
  GameEvent::MergeCountDown.Add(this, &GameView::OnCountDown);
  GameEvent::StartFight.Add(this, &GameView::OnStartFight);
  BattleGameManager::GhostGameStart.Add(this, &GameView::OnGhostGameStart);
}

void GameView::OnDisable() {
  GameEvent::GameFail.Remove(this, &GameView::OnGameFail);
  GameEvent::GameSuccess.Remove(this, &GameView::OnGameSuccess);
  GameEvent::MergeCountDown.Remove(this, &GameView::OnCountDown);
  GameEvent::StartFight.Remove(this, &GameView::OnStartFight);
  BattleGameManager::GhostGameStart.Remove(this, &GameView::OnGhostGameStart);
  // Stops both timers, so neither switches a widget after the view has been disabled.
  StopGameOverCoroutine();
  HideGhostBanner();
}

void GameView::ShowBox() {
  SuccessObj->SetActive(false);
  FailObj->SetActive(false);
  ContinueBtn->SetActive(false);
  RewardBtnObj->SetActive(false);
  CountDownObj->SetActive(true);
  CountDownText->SetText("");
  BoardLockObj->SetActive(false);
  HideGhostBanner();
  Links.ui->HideBox(UIBoxType::Dim);
  // Comes last, so the screen appears with the previous result already cleared.
  UIBoxBase::ShowBox();
}

void GameView::OnGhostGameStart() {
  // Stops a timer left from an earlier banner, which would otherwise hide the new one too soon.
  HideGhostBanner();
  GhostBannerObj->SetActive(true);
  mGhostBannerCoroutine = StartRoutine(GhostBannerRoutine());
}

Routine GameView::GhostBannerRoutine() {
  co_await WaitForSeconds(kGhostBannerSeconds);
  GhostBannerObj->SetActive(false);
}

void GameView::HideGhostBanner() {
  // Stops a pending timer and empties the handle. The banner is hidden below in either case, so
  // the call is harmless when none is showing.
  if (mGhostBannerCoroutine) {
    mGhostBannerCoroutine.Stop();
    mGhostBannerCoroutine = RoutineHandle();
  }
  GhostBannerObj->SetActive(false);
}

void GameView::OnCountDown(int nTime) {
  // A 3 shows "3" and leaves the board open; 0 shows "--" and locks it. The next nonzero value
  // unlocks it again.
  CountDownText->SetText(nTime == 0 ? "--" : std::to_string(nTime));
  BoardLockObj->SetActive(nTime == 0);
}

void GameView::OnStartFight() {
  // The text is set before the trigger, so the banner comes up with the new round, such as
  // "ROUND3".
  RoundText->SetText("ROUND" + std::to_string(Links.battle->Round));
  FightAnimator->SetTrigger("fight");
}

void GameView::OnGameFail() { ShowResult(false); }
void GameView::OnGameSuccess() { ShowResult(true); }

// Shows the matching panel, pays the prize into the player model, starts the icon animation and
// last makes the video offer. Clearing mAdsPlayed first gives this result its own chance of an
// interstitial.
void GameView::ShowResult(bool bWin) {
  mAdsPlayed = false;
  Links.ui->ShowBox(UIBoxType::Dim);
  (bWin ? SuccessObj : FailObj)->SetActive(true);
  // A game ends lost either when the player's base falls or when the board
  // has no move left at a round's end: with the base standing it was the board.
  const BattleGameManager* battle = Links.battle;
  // True only for a loss with a base that still has hit points: 40 left shows the reason, 0 left
  // does not. A missing battle or base counts as no reason.
  const bool boardFull = !bWin && battle && battle->PlayerBuilding && battle->PlayerBuilding->Hp() > 0;
  FailReasonText->SetText(boardFull ? kBoardFullTips : "");
  FailReasonText->gameObject().SetActive(boardFull);
  // Provisional: InitRewardBtn at the end hides the button again if a video is offered.
  ContinueBtn->SetActive(true);
  CountDownObj->SetActive(false);
  BoardLockObj->SetActive(false);
  HideGhostBanner();

  GameModel& game = Links.model->Game();
  const GameConst& balance = *Links.balance;
  // Draws 0..69 pay trophies and 70..99 coins; the one flag then picks the icon, the amount and
  // the animation.
  const bool trophy = Random::Range(0, 100) < kTrophyPrizeChance;
  (bWin ? WinTrophyObj : FailTrophyObj)->SetActive(trophy);
  (bWin ? WinCoinObj : FailCoinObj)->SetActive(!trophy);
  int amount;
  if (trophy) {
    amount = balance.GetPrizeTrophyCount(bWin);
    game.SetPlayerTrophy(game.PlayerTrophy() + amount);
  } else {
    amount = balance.GetPrizeCoinCount(bWin);
    game.SetPlayerCoin(game.PlayerCoin() + amount);
  }
  (bWin ? WinPrizeText : FailPrizeText)->SetText("+" + std::to_string(amount));

  // The icons leave the prize's picture on the panel, clear of the amount beside it.
  if (Links.reward) Links.reward->SetNextSource(*(bWin ? (trophy ? WinTrophyObj : WinCoinObj) : (trophy ? FailTrophyObj : FailCoinObj)));
  // Raised after SetNextSource, so the flight finds its starting picture already set.
  GameEvent::OnRewardAnimation(trophy ? kTrophySprite : kCoinSprite, bWin ? "win" : "fail");
  InitRewardBtn();
}

void GameView::InitRewardBtn() {
  if (!Links.ads->IsRewardAdsReady()) {
    RewardBtnObj->SetActive(false);
    ContinueBtn->SetActive(true);
    return;
  }
  // A LockMapIndex of -1 means no map is left to unlock, which takes the map out of the draw.
  const RewardOffer& offer = ChooseOffer(Random::Range(0, 100), Links.model->Game().LockMapIndex() != -1);
  // Kept for the button: OnBtnReward_Clicked passes it to the ads manager, and OnRawardAdsClose
  // pays by the type that the closing event carries.
  mRewardType = offer.type;
  RewardCountText->SetText(offer.label);
  RewardAdsImage->SetSprite(Links.sprites->GetSprite(kAtlas, offer.sprite));
  RewardBtnObj->SetActive(true);
  ContinueBtn->SetActive(false);
  StartGameOverCoroutine();
}

void GameView::StartGameOverCoroutine() {
  // Leaves at most one timer running, so an older one can't release the button early.
  StopGameOverCoroutine();
  mGameOverCoroutine = StartRoutine(GameOverRoutine());
}

void GameView::StopGameOverCoroutine() {
  if (mGameOverCoroutine) {
    mGameOverCoroutine.Stop();
    mGameOverCoroutine = RoutineHandle();
  }
}

Routine GameView::GameOverRoutine() {
  co_await WaitForSeconds(kGameOverDelay);
  ContinueBtn->SetActive(true);
}

void GameView::OnBtnReward_Clicked() { Links.ads->PlayRewardAds(mRewardType); }

// Even a video broken off counts as played and brings the continue button back; only the payment
// depends on bResult.
void GameView::OnRawardAdsClose(bool bResult, RewardType rRewardType) {
  mAdsPlayed = true;
  StopGameOverCoroutine();
  ContinueBtn->SetActive(true);
  RewardBtnObj->SetActive(false);
  if (!bResult) return;

  GameModel& game = Links.model->Game();
  // What a video pays flies from the offer's picture.
  if (Links.reward) Links.reward->SetNextSource(RewardAdsImage->gameObject());
  switch (rRewardType) {
    case RewardType::Trophy:
      GameEvent::OnRewardAnimation(kTrophySprite, "win");
      game.SetPlayerTrophy(game.PlayerTrophy() + kRewardTrophy);
      break;
    case RewardType::Coin:
      GameEvent::OnRewardAnimation(kCoinSprite, "win");
      game.SetPlayerCoin(game.PlayerCoin() + kRewardCoin);
      break;
    case RewardType::Hp:
      GameEvent::OnRewardAnimation(kHeartSprite, "win");
      game.SetPlayerLevel(game.PlayerLevel() + 1);
      break;
    case RewardType::Map:
      // Asks for the locked map at payment time rather than remembering the one seen when the
      // offer was drawn.
      game.UnlockMap(game.LockMapIndex());
      Links.ui->ShowBox(UIBoxType::MapReward);
      break;
  }
}

// Plays an interstitial if no ad has been played for this result, then restores the playing look.
// Setting the flag before the call keeps a second press from asking for another.
void GameView::ContinueGame() {
  if (!mAdsPlayed) {
    mAdsPlayed = true;
    Links.ads->PlayInterAds();
  }
  Links.ui->HideBox(UIBoxType::Dim);
  RewardBtnObj->SetActive(false);
  SuccessObj->SetActive(false);
  FailObj->SetActive(false);
  ContinueBtn->SetActive(false);
  CountDownObj->SetActive(true);
  CountDownText->SetText("");
  // Has to precede StartGame, or it would take down a ghost banner raised while the new game
  // starts.
  HideGhostBanner();
  Links.battle->StartGame();
  AudioPlayer::Play("Button");
}

}  // namespace sl
