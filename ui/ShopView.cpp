/*
 * Builds the shop screen from its layout and carries out its two coin exchanges. Wire finds the
 * widgets, gives both icon animations an animator with an icon flight, and adds the view only once
 * all of that has succeeded, so a screen that failed to wire has no handlers bound. A tap on an
 * exchange goes through PayCoins first; after payment the handler changes the game model, plays
 * the sound, reports the purchase and starts the animation. The animation only illustrates a gain
 * the model already holds, so cutting it short loses nothing. The handlers reach the model,
 * sprites and screens through Links, which must be filled before the first tap.
 */
#include "ui/ShopView.h"

#include "model/Model.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/SpriteManager.h"
#include "services/FirebaseManager.h"
#include "ui/IconFlight.h"
#include "ui/RewardAnimationView.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {
namespace {

constexpr const char* kTrophyController = "ui/anim/ShopTrophy.json";
constexpr const char* kStrengthController = "ui/anim/ShopStrength.json";

// Gives `obj` the animator of `controllerPath` and a flight of the icons
// under it, which its clip sends from `source` to the heads-up counter at
// `counterPath` (up from the source when there is none). False with the reason.
Animator* FlightAnimator(GameObject& obj, const char* controllerPath, GameObject& source, const char* counterPath,
                         std::string& error) {
  std::string why;
  auto controller = AnimatorController::Load(controllerPath, why);
  if (!controller) {
    error = std::string(controllerPath) + ": " + why;
    return nullptr;
  }
  // An animator already on the object is reused, but an IconFlight is added on each call, so this
  // is meant to run once per object.
  Animator* animator = obj.GetComponent<Animator>();
  if (!animator) animator = &obj.AddComponent<Animator>();
  animator->SetController(controller);
  IconFlight& flight = obj.AddComponent<IconFlight>();
  // The icons are gathered once, here; images added under the object later do not take part in the
  // flight.
  obj.GetComponentsInChildren(flight.Icons);
  // The handler runs long after this function has returned. It holds references to the flight, its
  // object and the source, so these must live as long as the animator can send events, and
  // counterPath must point to text that stays valid, as a constant does.
  animator->AddEventReceiver("OnIconsFly", flight, [&flight, &obj, &source, counterPath] {
    // The heads-up bar is found when the clip plays: the shop is built before it.
    GameObject* root = obj.parent();
    while (root && root->name() != "UIRoot") root = root->parent();
    // Without a UIRoot above the object, or without a path, the counter is null and the icons take
    // the flight that has no target.
    GameObject* counter = root && counterPath ? root->Find(counterPath) : nullptr;
    flight.Fly(RectTransform::Of(source).WorldCenter(), counter);
  });
  animator->AddEventReceiver("OnIconsHide", flight, [&flight] { flight.Stop(); });
  return animator;
}

}  // namespace

bool ShopView::Wire(GameObject& screen, std::string& error) {
  // Each lookup runs only if the one before it succeeded, so error keeps the first missing path
  // and the single test of heartImage covers the whole chain. If the Hp button is missing, for
  // example, close and all the pointers after it stay null and Wire returns false.
  Button* trophy = FindScreenWidget<Button>(screen, "Panel/ExchangeTrophy/BtnExchange", error, "button");
  Button* hp = trophy ? FindScreenWidget<Button>(screen, "Panel/ExchangeHp/BtnExchange", error, "button") : nullptr;
  Button* close = hp ? FindScreenWidget<Button>(screen, "Panel/BtnClose", error, "button") : nullptr;
  GameObject* rewardAnimation = close ? FindScreenObject(screen, "Panel/RewardAnimation", error) : nullptr;
  GameObject* hpAnimation = rewardAnimation ? FindScreenObject(screen, "Panel/HpAnimation", error) : nullptr;
  Image* trophyImage =
      hpAnimation ? FindScreenWidget<Image>(screen, "Panel/ExchangeTrophy/IconGain", error, "image") : nullptr;
  Image* heartImage =
      trophyImage ? FindScreenWidget<Image>(screen, "Panel/ExchangeHp/IconGain", error, "image") : nullptr;
  if (!heartImage) return false;
  std::vector<Image*> icons;
  rewardAnimation->GetComponentsInChildren(icons);
  if (icons.empty()) {
    error = rewardAnimation->path() + ": has no icon images";
    return false;
  }

  // Bought trophies fly from the gained trophy to the heads-up counter;
  // levels have no counter, so their hearts rise from the gained heart.
  Animator* rewardAnimator = FlightAnimator(*rewardAnimation, kTrophyController, trophyImage->gameObject(),
                                            RewardAnimationView::kTrophyCounter, error);
  Animator* hpAnimator =
      rewardAnimator ? FlightAnimator(*hpAnimation, kStrengthController, heartImage->gameObject(), nullptr, error)
                     : nullptr;
  if (!hpAnimator) return false;
  ShopView& view = screen.AddComponent<ShopView>();
  view.RewardAnimator = rewardAnimator;
  view.HpAnimator = hpAnimator;
  view.AnimationImage = std::move(icons);
  // May still be null here; OnExchangeTrophy_Clicked then fetches the sprite by name.
  view.TrophySprite = trophyImage->sprite();
  trophy->onClick.Add(&view, &ShopView::OnExchangeTrophy_Clicked);
  hp->onClick.Add(&view, &ShopView::OnExchangeHp_Clicked);
  close->onClick.Add(&view, &ShopView::OnBtnClose_Clicked);
  return true;
}

void ShopView::ShowBox() {
  UIBoxBase::ShowBox();
  Links.analytics->OnOpenShop();
}

// Either takes the full cost or leaves the coins untouched, so a caller must stop when it returns
// false. Exactly 500 coins are enough and leave 0; with 499 the toast appears and the balance
// stays at 499.
bool ShopView::PayCoins() {
  GameModel& game = Links.model->Game();
  if (game.PlayerCoin() < kExchangeCost) {
    Links.model->MessageBox().ShowToast(kCoinNotEnough);
    return false;
  }
  game.SetPlayerCoin(game.PlayerCoin() - kExchangeCost);
  return true;
}

void ShopView::OnExchangeTrophy_Clicked() {
  AudioPlayer::Play("Button");
  if (!PayCoins()) return;
  GameModel& game = Links.model->Game();
  game.SetPlayerTrophy(game.PlayerTrophy() + kTrophyGain);
  AudioPlayer::Play("Buy");
  Links.analytics->OnBuyItem("trophy");
  // The animator is rebound before the icons get their sprite and triggered after it, so the clip
  // starts with the right picture on them. The exchange itself does not depend on the animator
  // being there.
  if (RewardAnimator) RewardAnimator->Rebind();
  // Layouts built before the atlases were loaded carry no sprite yet.
  if (!TrophySprite) TrophySprite = Links.sprites->GetSprite("GUI", kTrophySpriteName);
  for (Image* image : AnimationImage) image->SetSprite(TrophySprite);
  if (RewardAnimator) RewardAnimator->SetTrigger("win");
}

void ShopView::OnExchangeHp_Clicked() {
  AudioPlayer::Play("Button");
  if (!PayCoins()) return;
  GameModel& game = Links.model->Game();
  // A player on level 3 with 700 coins ends on level 5 with 200 coins.
  game.SetPlayerLevel(game.PlayerLevel() + kLevelGain);
  AudioPlayer::Play("Buy");
  Links.analytics->OnBuyItem("hp");
  if (HpAnimator) {
    HpAnimator->Rebind();
    HpAnimator->SetTrigger("add");
  }
}

void ShopView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  if (!Links.ui) return;
  // The menu is shown after CloseAll; in the other order it would be among the screens being
  // closed.
  Links.ui->CloseAll();
  Links.ui->ShowBox(UIBoxType::Main);
}

}  // namespace sl
