// The game-services SDK as the game reaches it: a client configuration,
// initialisation, a debug log switch, activation as the game's services
// provider, player sign-in, score reports to a leaderboard and the
// leaderboard screen.
//
// A provider is installed first; Activate() makes it the one Active()
// returns, as the game-services platform in use. Completion callbacks run
// on the frame thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace sl {

// The client configuration handed to Initialize; the default asks for no
// extra permissions.
struct GameServicesConfig {
  bool enableSavedGames = false;
  bool requestEmail = false;
  bool requestServerAuthCode = false;

  static GameServicesConfig Default() { return {}; }
};

// How far sign-in may go in prompting the player.
enum class SignInInteractivity { NoPrompt, CanPromptOnce, CanPromptAlways };

enum class SignInStatus {
  Success,
  UiSignInRequired,
  DeveloperError,
  NetworkError,
  InternalError,
  Canceled,
  AlreadyInProgress,
  Failed,
  NotAuthenticated
};

// The status's name as written, "Success", "Canceled", ...
inline const char* SignInStatusName(SignInStatus status) {
  switch (status) {
    case SignInStatus::Success: return "Success";
    case SignInStatus::UiSignInRequired: return "UiSignInRequired";
    case SignInStatus::DeveloperError: return "DeveloperError";
    case SignInStatus::NetworkError: return "NetworkError";
    case SignInStatus::InternalError: return "InternalError";
    case SignInStatus::Canceled: return "Canceled";
    case SignInStatus::AlreadyInProgress: return "AlreadyInProgress";
    case SignInStatus::Failed: return "Failed";
    case SignInStatus::NotAuthenticated: return "NotAuthenticated";
  }
  return "Unknown";
}

class GameServicesSdk {
 public:
  virtual ~GameServicesSdk() {
    if (ActiveSlot() == this) ActiveSlot() = nullptr;
  }

  virtual void Initialize(const GameServicesConfig& config) = 0;
  virtual void SetDebugLogEnabled(bool enabled) = 0;
  virtual void Authenticate(SignInInteractivity interactivity, std::function<void(SignInStatus)> done) = 0;
  // `done` receives whether the leaderboard took the score.
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
  virtual void ShowLeaderboardUI() = 0;

  // Makes this provider the game-services platform in use.
  void Activate() { ActiveSlot() = this; }

  // Replaces the installed provider (nullptr: none).
  static void Install(std::unique_ptr<GameServicesSdk> sdk) { InstalledSlot() = std::move(sdk); }
  static GameServicesSdk* Installed() { return InstalledSlot().get(); }
  // The activated provider, or nullptr before activation.
  static GameServicesSdk* Active() { return ActiveSlot(); }

 private:
  static std::unique_ptr<GameServicesSdk>& InstalledSlot() {
    static std::unique_ptr<GameServicesSdk> installed;
    return installed;
  }
  static GameServicesSdk*& ActiveSlot() {
    static GameServicesSdk* active = nullptr;
    return active;
  }
};

}  // namespace sl
