/*
 * Connects the game to whichever game-services SDK is in use. Initialize chooses the provider,
 * configures and activates it, and then signs in. Scores, sign-in and the leaderboard screen go
 * through the active SDK and are skipped while there is none.
 */
#include "services/GooglePlayGameManager.h"

#include <memory>

#include "model/MessageBoxModel.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/GameServicesSdk.h"
#include "services/BuildSettings.h"
#include "services/HttpGameServicesProvider.h"
#include "services/LocalGameServicesProvider.h"

namespace sl {

GooglePlayGameManager& GooglePlayGameManager::Instance() {
  static GooglePlayGameManager instance;
  return instance;
}

void GooglePlayGameManager::ChooseProvider() {
  const BuildSettings& settings = BuildSettings::Current();
  // Stored before a provider is chosen, since AddScoreToLeadingBoard passes it along with either
  // kind.
  mLeaderboardID = settings.LeaderboardId().value;
  GameServicesSdk* installed = GameServicesSdk::Installed();
  // The game-services server's provider needs no leaderboard id: it has one board.
  if (installed && dynamic_cast<HttpGameServicesProvider*>(installed)) {
    Debug::Log("game services: server provider");
    return;
  }
  if (settings.LeaderboardId().ok() && installed && !dynamic_cast<LocalGameServicesProvider*>(installed)) {
    Debug::Log("game services: installed provider");
    return;
  }
  // A fresh stand-in per start, keeping its totals in this start's data folder.
  GameServicesSdk::Install(
      std::make_unique<LocalGameServicesProvider>(DataFolder::File(LeaderboardRecord::kFileName)));
  Debug::Log("game services: local provider");
}

void GooglePlayGameManager::Initialize(MessageBoxModel& messages) {
  mMessages = &messages;
  ChooseProvider();
  GameServicesSdk* sdk = GameServicesSdk::Installed();
  sdk->Initialize(GameServicesConfig::Default());
  sdk->SetDebugLogEnabled(true);
  sdk->Activate();
  // Comes after Activate because SignIn uses the active SDK and returns at once when there is
  // none.
  SignIn();
}

void GooglePlayGameManager::SignIn() {
  GameServicesSdk* sdk = GameServicesSdk::Active();
  if (!sdk) return;
  sdk->Authenticate(SignInInteractivity::CanPromptOnce, [](SignInStatus status) {
    Debug::Log(std::string("sign in status ") + SignInStatusName(status));
  });
}

void GooglePlayGameManager::AddScoreToLeadingBoard(int score) {
  // Listed before the SDK is looked up, so postedScores() also holds scores that no provider
  // received.
  mPosted.push_back(score);
  if (GameServicesSdk* sdk = GameServicesSdk::Active()) sdk->ReportScore(score, mLeaderboardID, [](bool) {});
}

void GooglePlayGameManager::ShowScoreBoardUI() {
  if (GameServicesSdk* sdk = GameServicesSdk::Active()) sdk->ShowLeaderboardUI();
  if (mMessages) mMessages->ShowToast(kRequestToast);
}

}  // namespace sl
