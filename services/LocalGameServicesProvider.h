// The local stand-in for the game-services SDK, used when no leaderboard is
// configured: sign-in always succeeds, the player's trophy totals are kept
// with their dates in leaderboard.json in the data folder (see
// LeaderboardRecord), and the leaderboard screen is a pop-up over the game
// under "Canvas" (assets/ui/Leaderboard.json) listing the best totals.
#pragma once

#include <string>

#include "platform/GameServicesSdk.h"
#include "services/LeaderboardRecord.h"
#include "services/OverlayScreen.h"

namespace sl {

class LocalGameServicesProvider : public GameServicesSdk {
 public:
  static constexpr const char* kLayout = "ui/Leaderboard.json";

  // Keeps its totals in `recordPath`.
  explicit LocalGameServicesProvider(std::string recordPath) : mRecord(std::move(recordPath)) {}

  // Reads the totals file.
  void Initialize(const GameServicesConfig& config) override;
  void SetDebugLogEnabled(bool enabled) override { mDebugLog = enabled; }
  void Authenticate(SignInInteractivity interactivity, std::function<void(SignInStatus)> done) override;
  // Refused (done(false)) before sign-in; the leaderboard id is not looked at,
  // there is one board.
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  // Shows the pop-up; nothing before sign-in.
  void ShowLeaderboardUI() override;

  bool signedIn() const { return mSignedIn; }
  const LeaderboardRecord& record() const { return mRecord; }
  bool LeaderboardShown() const { return mScreen.Shown(); }

 private:
  void DebugLog(const std::string& line) const;

  LeaderboardRecord mRecord;
  OverlayScreen mScreen{kLayout};
  bool mInitialized = false;
  bool mSignedIn = false;
  bool mDebugLog = false;
};

}  // namespace sl
