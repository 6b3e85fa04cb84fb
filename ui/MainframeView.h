// The main menu: the big play button over the battlefield, which starts a
// game and puts the game screen up, and the gear button that opens the
// settings screen. Whenever the menu comes up between games, both bases
// show the full health they will start the next game with.
#pragma once

#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;

class MainframeView : public UIBoxBase {
 public:
  // The settings screen the gear opens (a sibling screen, found by Wire).
  GameObject* SettingObj = nullptr;

  // Adds the screen to its object and binds "BtnPlay" and "BtnSetting".
  static bool Wire(GameObject& screen, std::string& error);

  // Hides the menu, shows the game screen and starts a game.
  void PlayGame();
  void OnBtnSetting_Clicked();

 protected:
  void OnEnable() override;
};

}  // namespace sl
