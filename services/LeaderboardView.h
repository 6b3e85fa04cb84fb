// The leaderboard screen: a pop-up over the game with a close button. The
// local stand-in fills it with the player's best trophy totals and their
// dates (ShowBest); the online provider shows it loading while it asks the
// server (ShowLoading), then the answer (ShowOnline): the top ranks and,
// when the player is not among them, a gap and the rows around the player's
// own rank, the player's row marked, the number of players; or a plain
// offline state with the player's own total. Built from
// assets/ui/Leaderboard.json.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "services/OnlineServices.h"
#include "services/LeaderboardRecord.h"

namespace sl {

class Button;
class OverlayScreen;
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
  GameObject* ListObj = nullptr;
  Text* HeaderText = nullptr;
  Text* EmptyText = nullptr;
  Button* CloseBtn = nullptr;

  // The online list: rank, name and total; a gap row shows only an ellipsis.
  static constexpr int kOnlineRowCount = 16;
  struct OnlineRow {
    GameObject* Obj = nullptr;
    GameObject* MarkObj = nullptr;  // lit behind the player's own row
    GameObject* IconObj = nullptr;
    Text* RankText = nullptr;
    Text* NameText = nullptr;
    Text* TotalText = nullptr;
  };
  std::array<OnlineRow, kOnlineRowCount> OnlineRows;
  GameObject* OnlineListObj = nullptr;
  Text* StateText = nullptr;  // "Loading...", "Offline", an empty board
  Text* OwnText = nullptr;       // the player's own total under the list
  Text* StateOwnText = nullptr;  // the same under the state, when no list shows

  // Adds the view to the screen built from its layout and binds its button.
  static bool Wire(GameObject& screen, std::string& error);
  // The view of the leaderboard pop-up, built and wired on first use;
  // nullptr (logged) when its layout cannot be built.
  static LeaderboardView* Open(OverlayScreen& overlay);

  // Fills the rows from `best` (best first) and shows the screen.
  void ShowBest(const std::vector<LeaderboardEntry>& best);
  // Shows the screen waiting for the server, with the player's own total.
  void ShowLoading(int64_t ownTotal);
  // Fills the screen from the server's answer (or the offline state) and
  // shows it; when the player closed the screen while it was loading, it is
  // filled but stays closed.
  void ShowOnline(const OnlineLeaderboard& board);
  void OnBtnClose_Clicked();

  // What a row of the online list says; `gap` rows stand for the ranks left out.
  struct ShownRow {
    bool gap = false;
    bool mine = false;
    OnlineRankRow row;
  };
  // The rows of `board` that fit in `capacity`: the top ranks, then, when the
  // player is below them, a gap (if ranks are left out) and the rows around
  // the player. When they do not all fit the top is cut from its end first.
  static std::vector<ShownRow> Arrange(const OnlineLeaderboard& board, size_t capacity);

 private:
  void ShowState(const std::string& state, const std::string& own);
  bool mLoading = false;
  bool mClosedWhileLoading = false;
};

}  // namespace sl
