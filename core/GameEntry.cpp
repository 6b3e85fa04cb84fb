/*
 * Starts the game's managers in one fixed order and ties saving to the platform's pause and quit
 * events. Initialize goes from sprites and tables through the model and the services to the
 * screens and the battle; OnEnable and OnDisable attach and detach the two handlers that flush the
 * preferences.
 */
#include "core/GameEntry.h"

#include "battle/BattleGameManager.h"
#include "core/GameConfig.h"
#include "core/PlayerPrefManager.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Application.h"
#include "services/AdsManager.h"
#include "services/FirebaseManager.h"
#include "services/GooglePlayGameManager.h"
#include "ui/SpriteManager.h"
#include "ui/UIManager.h"

namespace sl {

void GameEntry::Initialize() {
  SpriteManager::Instance().LoadFromResource();
  GameConfig::Instance().Initialize();
  Model::Instance().Initialize();
  FirebaseManager::Instance().Initialize();
  FirebaseManager::Instance().BindingEvent();  // level pass/fail and ad start failures are reported
  AdsManager::Instance().Initialize();
  GooglePlayGameManager::Instance().Initialize();
  // The screen and battle managers are reached through static members that must already be set
  // when Initialize runs.
  UIManager::instance->Initialize();
  BattleGameManager::Instance->Initialize();
  Model::Instance().Game().CheckDailySign();
}

// The pause flag is not looked at: pausing and resuming both flush.
void GameEntry::OnApplicationPause(bool) { PlayerPrefManager::Instance().Save(); }
void GameEntry::OnApplicationQuit() { PlayerPrefManager::Instance().Save(); }

void GameEntry::OnEnable() {
  Application::Paused.Add(this, &GameEntry::OnApplicationPause);
  Application::Quitting.Add(this, &GameEntry::OnApplicationQuit);
}

void GameEntry::OnDisable() {
  // Object and method must match the Add calls in OnEnable.
  Application::Paused.Remove(this, &GameEntry::OnApplicationPause);
  Application::Quitting.Remove(this, &GameEntry::OnApplicationQuit);
}

}  // namespace sl
