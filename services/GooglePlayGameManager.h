// Signs the player in to game services, posts the trophy total to the
// leaderboard on every change and opens the leaderboard on request.
#pragma once

#include <vector>

namespace sl {

class GooglePlayGameManager {
 public:
  static GooglePlayGameManager& Instance();

  void Initialize();
  void SignIn();
  void AddScoreToLeadingBoard(int score);
  void ShowScoreBoardUI();

  // Scores posted so far in this run, oldest first.
  const std::vector<int>& postedScores() const { return mPosted; }

 private:
  GooglePlayGameManager() = default;
  std::vector<int> mPosted;
};

}  // namespace sl
