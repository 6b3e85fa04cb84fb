#include "ui/ShopView.h"

#include "model/Model.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "services/FirebaseManager.h"
#include "ui/SpriteManager.h"
#include "ui/UIScene.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

// The object's animator; the clips behind its triggers are art, so none is added here.
Animator& AnimatorOn(GameObject& obj) {
  Animator* animator = obj.GetComponent<Animator>();
  return animator ? *animator : obj.AddComponent<Animator>();
}

}  // namespace

bool ShopView::Wire(GameObject& screen, std::string& error) {
  Button* trophy = FindScreenWidget<Button>(screen, "Panel/ExchangeTrophy/BtnExchange", error, "button");
  Button* hp = trophy ? FindScreenWidget<Button>(screen, "Panel/ExchangeHp/BtnExchange", error, "button") : nullptr;
  Button* close = hp ? FindScreenWidget<Button>(screen, "Panel/BtnClose", error, "button") : nullptr;
  GameObject* rewardAnimation = close ? FindScreenObject(screen, "Panel/RewardAnimation", error) : nullptr;
  GameObject* hpAnimation = rewardAnimation ? FindScreenObject(screen, "Panel/HpAnimation", error) : nullptr;
  Image* trophyImage =
      hpAnimation ? FindScreenWidget<Image>(screen, "Panel/ExchangeTrophy/IconGain", error, "image") : nullptr;
  if (!trophyImage) return false;
  std::vector<Image*> icons;
  rewardAnimation->GetComponentsInChildren(icons);
  if (icons.empty()) {
    error = rewardAnimation->path() + ": has no icon images";
    return false;
  }

  ShopView& view = screen.AddComponent<ShopView>();
  view.RewardAnimator = &AnimatorOn(*rewardAnimation);
  view.HpAnimator = &AnimatorOn(*hpAnimation);
  view.AnimationImage = std::move(icons);
  view.TrophySprite = trophyImage->sprite();
  trophy->onClick.Add(&view, &ShopView::OnExchangeTrophy_Clicked);
  hp->onClick.Add(&view, &ShopView::OnExchangeHp_Clicked);
  close->onClick.Add(&view, &ShopView::OnBtnClose_Clicked);
  return true;
}

void ShopView::ShowBox() {
  UIBoxBase::ShowBox();
  FirebaseManager::Instance().OnOpenShop();
}

bool ShopView::PayCoins() {
  GameModel& game = Model::Instance().Game();
  if (game.PlayerCoin() < kExchangeCost) {
    Model::Instance().MessageBox().ShowToast(kCoinNotEnough);
    return false;
  }
  game.SetPlayerCoin(game.PlayerCoin() - kExchangeCost);
  return true;
}

void ShopView::OnExchangeTrophy_Clicked() {
  AudioPlayer::Play("Button");
  if (!PayCoins()) return;
  GameModel& game = Model::Instance().Game();
  game.SetPlayerTrophy(game.PlayerTrophy() + kTrophyGain);
  AudioPlayer::Play("Buy");
  FirebaseManager::Instance().OnBuyItem("trophy");
  if (RewardAnimator) RewardAnimator->Rebind();
  // Layouts built before the atlases were loaded carry no sprite yet.
  if (!TrophySprite) TrophySprite = SpriteManager::Instance().GetSprite("GUI", kTrophySpriteName);
  for (Image* image : AnimationImage) image->SetSprite(TrophySprite);
  if (RewardAnimator) RewardAnimator->SetTrigger("win");
}

void ShopView::OnExchangeHp_Clicked() {
  AudioPlayer::Play("Button");
  if (!PayCoins()) return;
  GameModel& game = Model::Instance().Game();
  game.SetPlayerLevel(game.PlayerLevel() + kLevelGain);
  AudioPlayer::Play("Buy");
  FirebaseManager::Instance().OnBuyItem("hp");
  if (HpAnimator) {
    HpAnimator->Rebind();
    HpAnimator->SetTrigger("add");
  }
}

void ShopView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  if (!UIManager::instance) return;
  UIManager::instance->CloseAll();
  UIManager::instance->ShowBox(UIBoxType::Main);
}

}  // namespace sl
