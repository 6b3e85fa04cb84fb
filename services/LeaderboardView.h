// The local leaderboard screen: a pop-up over the game listing the player's
// best trophy totals with their dates, best first, and a close button.
// Built from assets/ui/Leaderboard.json by the local game-services provider.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "services/LeaderboardRecord.h"

namespace sl {

class Button;
class GameObject;
class Text;

class LeaderboardView : public Component {
 public:
  static constexpr int kRowCount = static_cast<int>(LeaderboardRecord::kMaxEntries);

  struct Row {
    GameObject* Obj = nullptr;
    Text* RankText = nullptr;
    Text* ScoreText = nullptr;
    Text* DateText = nullptr;
  };
  std::array<Row, kRowCount> Rows;
  Text* EmptyText = nullptr;
  Button* CloseBtn = nullptr;

  // Adds the view to the screen built from its layout and binds its button.
  static bool Wire(GameObject& screen, std::string& error);

  // Fills the rows from `best` (best first) and shows the screen.
  void ShowBest(const std::vector<LeaderboardEntry>& best);
  void OnBtnClose_Clicked();
};

}  // namespace sl
