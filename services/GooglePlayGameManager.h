// Signs the player in to game services at start-up, posts the trophy total
// to the leaderboard on every change and opens the leaderboard on request.
// The SDK is whichever provider is installed when the build settings name a
// valid leaderboard; otherwise Initialize installs the local stand-in.
// Before Initialize nothing is reported (the scores are still listed in
// postedScores()).
#pragma once

#include <string>
#include <vector>

namespace sl {

class MessageBoxModel;

class GooglePlayGameManager {
 public:
  static constexpr const char* kRequestToast = "Request Leaderboard!";

  static GooglePlayGameManager& Instance();

  // Configures, initialises and activates the SDK with its debug log on, then
  // signs in; `messages` shows the toast of a leaderboard request.
  void Initialize(MessageBoxModel& messages);
  // Asks the SDK to sign the player in, prompting at most once; logs the status.
  void SignIn();
  // Reports a new trophy total; the outcome is not looked at.
  void AddScoreToLeadingBoard(int score);
  // Opens the leaderboard screen and shows the toast "Request Leaderboard!".
  void ShowScoreBoardUI();

  // Scores posted so far in this run, oldest first.
  const std::vector<int>& postedScores() const { return mPosted; }

 private:
  MessageBoxModel* mMessages = nullptr;
  GooglePlayGameManager() = default;
  void ChooseProvider();

  std::string mLeaderboardID;  // a build setting; never logged
  std::vector<int> mPosted;
};

}  // namespace sl
