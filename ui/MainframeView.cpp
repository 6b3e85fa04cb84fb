/*
 * Wires the menu's two buttons and hands play over to the battle: a press on play hides the menu,
 * puts up the game screen, then starts the game, while the gear opens the sibling screen found at
 * wiring time. Whenever the menu is enabled with the battle paused, both bases are initialized
 * again from the play count and player level in the model.
 */
#include "ui/MainframeView.h"

#include "battle/BattleGameManager.h"
#include "battle/Building.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kSettingScreen = "Setting";
}

bool MainframeView::Wire(GameObject& screen, std::string& error) {
  MainframeView& view = screen.AddComponent<MainframeView>();
  GameObject* setting = screen.parent() ? screen.parent()->Find(kSettingScreen) : nullptr;
  if (!setting) {
    error = screen.path() + ": no settings screen \"" + kSettingScreen + "\" beside it";
    return false;
  }
  view.SettingObj = setting;
  return BindScreenButton(screen, "BtnPlay", view, &MainframeView::PlayGame, error) &&
         BindScreenButton(screen, "BtnSetting", view, &MainframeView::OnBtnSetting_Clicked, error);
}

void MainframeView::PlayGame() {
  AudioPlayer::Play("Button");
  HideBox();
  Links.ui->ShowBox(UIBoxType::Game);
  Links.battle->StartGame();
}

void MainframeView::OnEnable() {
  // A lost game leaves the player's bar empty (a won one the enemy's); the
  // menu shows the bases as the next game starts them.
  BattleGameManager* battle = Links.battle;
  // While a game runs, or when the battle or either base is absent, the bases are left as they
  // are.
  if (!battle || !battle->GamePause || !battle->PlayerBuilding || !battle->EnemyBuilding) return;
  GameModel& game = Links.model->Game();
  battle->PlayerBuilding->Initialize(game.PlayCount(), game.PlayerLevel());
  battle->EnemyBuilding->Initialize(game.PlayCount(), game.PlayerLevel());
}

void MainframeView::OnBtnSetting_Clicked() {
  AudioPlayer::Play("Button");
  if (auto* setting = SettingObj->GetComponent<UIBoxBase>()) setting->ShowBox();
}

}  // namespace sl
