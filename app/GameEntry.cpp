#include "app/GameEntry.h"

#include "battle/BattleGameManager.h"
#include "core/GameConfig.h"
#include "core/GameHandles.h"
#include "core/PlayerPrefManager.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Application.h"
#include "platform/SpriteManager.h"
#include "services/AdsManager.h"
#include "services/FirebaseManager.h"
#include "services/GooglePlayGameManager.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

// Both reach the manager that is up at the time of the call, so a scene built
// or dropped later is followed.
class UIManagerScreens : public ScreenHandle {
 public:
  void ShowBox(UIBoxType type) override {
    if (UIManager::instance) UIManager::instance->ShowBox(type);
  }
  bool IsUIActive(UIBoxType type) const override { return UIManager::instance && UIManager::instance->IsUIActive(type); }
  void SetHudClickedEnable(bool bEnable) override {
    if (UIManager::instance) UIManager::instance->HudClickedEnable = bEnable;
  }
};

class PlayGamesLeaderboard : public LeaderboardHandle {
 public:
  void AddScoreToLeadingBoard(int score) override { GooglePlayGameManager::Instance().AddScoreToLeadingBoard(score); }
};

}  // namespace

void InstallGameHandles() {
  static UIManagerScreens screens;
  static PlayGamesLeaderboard leaderboard;
  GameHandles::Set(&screens, &leaderboard);
}

void GameEntry::Initialize() {
  SpriteManager::Instance().LoadFromResource();
  GameConfig::Instance().Initialize();
  Model::Instance().Initialize();
  FirebaseManager::Instance().Initialize();
  FirebaseManager::Instance().BindingEvent();  // level pass/fail and ad start failures are reported
  AdsManager::Instance().Initialize(PlayerPrefManager::Instance());
  GooglePlayGameManager::Instance().Initialize(Model::Instance().MessageBox());
  UIManager::instance->Initialize();
  BattleGameManager::Instance->Initialize();
  Model::Instance().Game().CheckDailySign();
}

// The pause flag is not looked at: pausing and resuming both flush. A ghost
// record whose save failed at the end of its game is tried again with them.
void GameEntry::OnApplicationPause(bool) { Flush(); }
void GameEntry::OnApplicationQuit() { Flush(); }

void GameEntry::Flush() {
  PlayerPrefManager::Instance().Save();
  if (BattleGameManager::Instance) BattleGameManager::Instance->SaveUnsavedFakePlayer();
}

void GameEntry::OnEnable() {
  Application::Paused.Add(this, &GameEntry::OnApplicationPause);
  Application::Quitting.Add(this, &GameEntry::OnApplicationQuit);
}

void GameEntry::OnDisable() {
  Application::Paused.Remove(this, &GameEntry::OnApplicationPause);
  Application::Quitting.Remove(this, &GameEntry::OnApplicationQuit);
}

}  // namespace sl
