// The heads-up bar at the top: the trophy and coin counters in their
// compact form, the trophy button that opens the leaderboard, and the shop
// and map buttons. Those two are dead while a game is played (the screen
// manager's HudClickedEnable) and look it: grayed and faded until they work
// again. The bar is never closed with the others.
#pragma once

#include <string>

#include "platform/Math.h"
#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class Image;
class Text;

class HUDView : public UIBoxBase {
 public:
  static constexpr const char* kShopClosedTips = "Shop System Not Open";
  // What the shop and map buttons' pictures are multiplied by while dead.
  static constexpr Color kDeadButtonLook{0.5f, 0.5f, 0.5f, 0.55f};

  // Off: the shop button only tells the player the shop is not open.
  bool IsShopEnable = true;
  Text* TrophyText = nullptr;
  Text* CoinText = nullptr;
  Image* ShopImage = nullptr;
  Image* MapImage = nullptr;

  // Adds the screen to its object, finds the counters and binds
  // "BtnTrophy", "BtnShop" and "BtnMap".
  static bool Wire(GameObject& screen, std::string& error);

  // Refreshes both counters, then shows the bar.
  void ShowBox() override;
  void UpdateTrophyText();
  void UpdateCoinText();
  void OnBtnTrophy_Clicked();
  void OnBtnShop_Clicked();
  // Toggles the map screen; closing it returns to the main menu.
  void OnBtnMap_Clicked();
  // Whether the shop and map buttons are drawn as working.
  bool ButtonsLookEnabled() const { return mButtonsLookEnabled; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Follows HudClickedEnable with the buttons' look.
  void Update() override;

 private:
  void ShowButtonsEnabled(bool bEnable);

  bool mButtonsLookEnabled = true;
  Color mShopColor, mMapColor;  // the pictures' own colours
};

}  // namespace sl
