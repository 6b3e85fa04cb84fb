// The shop: two fixed exchanges that turn coins into trophies or into player
// levels (a stronger base and longer rounds). Every exchange works on the
// game model at once; the shop stays open so exchanges can be repeated.
#pragma once

#include <string>
#include <vector>

#include "ui/UIBoxBase.h"

namespace sl {

class Animator;
class GameObject;
class Image;
struct Sprite;

class ShopView : public UIBoxBase {
 public:
  // Coins an exchange costs.
  static constexpr int kExchangeCost = 500;
  // What each exchange gives.
  static constexpr int kTrophyGain = 500;
  static constexpr int kLevelGain = 2;
  static constexpr const char* kCoinNotEnough = "Coin not enough!";
  // Atlas GUI; taken when the layout's trophy icon had no sprite yet.
  static constexpr const char* kTrophySpriteName = "Icon_ColorIcon_Trophy02_l";

  // Icon animation after the trophy exchange.
  Animator* RewardAnimator = nullptr;
  // Animation after the strength exchange.
  Animator* HpAnimator = nullptr;
  // Icons RewardAnimator moves; all get the same sprite.
  std::vector<Image*> AnimationImage;
  const Sprite* TrophySprite = nullptr;

  // Adds the screen to its object built from assets/ui/Shop.json: the
  // buttons "Panel/ExchangeTrophy/BtnExchange", "Panel/ExchangeHp/BtnExchange"
  // and "Panel/BtnClose"; the animations "Panel/RewardAnimation" (its images
  // are the icons) and "Panel/HpAnimation", with the clips of
  // assets/ui/anim/ShopTrophy.json and ShopStrength.json; TrophySprite is
  // the picture of "Panel/ExchangeTrophy/IconGain". False with the missing
  // path in `error`.
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen and reports the visit.
  void ShowBox() override;
  // 500 coins for 500 trophies.
  void OnExchangeTrophy_Clicked();
  // 500 coins for two player levels.
  void OnExchangeHp_Clicked();
  // Back to the main menu.
  void OnBtnClose_Clicked();

 private:
  // Pays the cost; false (with the toast) when the coins do not reach.
  bool PayCoins();
};

}  // namespace sl
