// The leaderboard screen with the online provider's answers: which ranks it
// lists (the top, a gap, the rows around the player), the player's row
// marked, the number of players, the offline and loading states, a screen
// closed while loading, and the local list coming back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/LeaderboardView.h"
#include "services/OverlayScreen.h"
#include "tests/ui_screen_fixture.h"

namespace sl {
namespace {

// Hands made-up answers to a LeaderboardView wired onto the loaded screen and compares the visible
// rows and labels with expected strings. Rank, Ranks and Board build the answers, while Top, Mine
// and kGap build the text they should turn into. Both sides work out a total as 900 - 5 * rank, so
// a change to one formula needs the same change in the others. The fixture boots the game and
// wires the view before a test body runs.
OnlineRankRow Rank(int64_t rank, int64_t total) { return {rank, 1000 + rank, "Player " + std::to_string(rank), total}; }

// Ranks first to last, each worth 5 trophies less than the one above.
std::vector<OnlineRankRow> Ranks(int64_t first, int64_t last) {
  std::vector<OnlineRankRow> rows;
  // Both ends are included: Ranks(55, 59) gives five rows with totals from 625 down to 605.
  // Ranks(1, 0) never enters the loop, which is how the empty board gets its empty top.
  for (int64_t r = first; r <= last; ++r) rows.push_back(Rank(r, 900 - 5 * r));
  return rows;
}

// A meRank or aroundFirst of 0 leaves that part out. ownTotal stays at 120 whatever the rank, so
// the label with the own total cannot be mixed up with the player's row, which shows 885 at rank
// 3.
OnlineLeaderboard Board(int64_t players, int64_t topCount, int64_t meRank, int64_t aroundFirst, int64_t aroundLast) {
  OnlineLeaderboard b;
  b.online = true;
  b.ownTotal = 120;
  b.players = players;
  b.top = Ranks(1, topCount);
  if (meRank > 0) b.me = Rank(meRank, 900 - 5 * meRank);
  if (aroundFirst > 0) b.around = Ranks(aroundFirst, aroundLast);
  return b;
}

class OnlineLeaderboardTest : public test::UIScreenTest {
 protected:
  void SetUp() override {
    UIScreenTest::SetUp();
    BootReturningPlayer();
    std::string error;
    GameObject* obj = screen.Get(error);
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a null
    // view.
    ASSERT_NE(obj, nullptr) << error;
    ASSERT_TRUE(LeaderboardView::Wire(*obj, error)) << error;
    view = obj->GetComponent<LeaderboardView>();
  }

  // The online rows on screen as "rank|name|total", a trailing "*" on the marked one.
  std::vector<std::string> Shown() const {
    std::vector<std::string> rows;
    // The rows may still be active in themselves under a hidden list, so the list's state in the
    // hierarchy is asked first.
    if (!view->OnlineListObj->activeInHierarchy()) return rows;
    for (const LeaderboardView::OnlineRow& r : view->OnlineRows) {
      if (!r.Obj->activeSelf()) continue;
      rows.push_back(r.RankText->text() + "|" + r.NameText->text() + "|" + r.TotalText->text() +
                     (r.MarkObj->activeSelf() ? "*" : ""));
    }
    return rows;
  }
  // A hidden label counts as saying nothing, so text left over in it does not matter to the
  // comparisons.
  std::string Said(Text* text) const { return text->gameObject().activeInHierarchy() ? text->text() : ""; }

  OverlayScreen screen{"ui/Leaderboard.json"};
  LeaderboardView* view = nullptr;
};

std::vector<std::string> Top(int64_t first, int64_t last) {
  std::vector<std::string> rows;
  for (int64_t r = first; r <= last; ++r)
    rows.push_back(std::to_string(r) + "|Player " + std::to_string(r) + "|" + std::to_string(900 - 5 * r));
  return rows;
}
// Plain lookup finds this operator in the enclosing namespace, as both operands are std types. The
// left side is taken by value and serves as the result.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Mine(57) gives the single row "57|Player 57 (you)|615*".
std::vector<std::string> Mine(int64_t r) {
  return {std::to_string(r) + "|Player " + std::to_string(r) + " (you)|" + std::to_string(900 - 5 * r) + "*"};
}
const std::vector<std::string> kGap = {"|\u2026|"};

TEST_F(OnlineLeaderboardTest, ListsTheTopAndThePlayersOwnPartWithTheRowMarked) {
  struct Case {
    const char* name;
    OnlineLeaderboard board;
    std::vector<std::string> rows;
    std::string header, state, own;
  } cases[] = {
      {"the player among the top", Board(5, 5, 3, 1, 5), Top(1, 2) + Mine(3) + Top(4, 5), "5 players", "",
       "Your trophies: 120"},
      {"the player far below the top", Board(1234, 10, 57, 55, 59), Top(1, 10) + kGap + Top(55, 56) + Mine(57) + Top(58, 59),
       "1,234 players", "", "Your trophies: 120"},
      {"the player just below the top: no gap, rank 10 once", Board(40, 10, 12, 10, 14),
       Top(1, 10) + Top(11, 11) + Mine(12) + Top(13, 14), "40 players", "", "Your trophies: 120"},
      {"no rows around the player", Board(50, 10, 40, 0, 0), Top(1, 10) + kGap + Mine(40), "50 players", "",
       "Your trophies: 120"},
      {"a longer top is cut from its end", Board(900, 15, 100, 98, 102), Top(1, 10) + kGap + Top(98, 99) + Mine(100) + Top(101, 102),
       "900 players", "", "Your trophies: 120"},
      {"not ranked yet", Board(3, 3, 0, 0, 0), Top(1, 3), "3 players", "", "Not ranked yet. Your trophies: 120"},
      {"one player", Board(1, 1, 1, 1, 1), Mine(1), "1 player", "", "Your trophies: 120"},
      {"an empty board", Board(0, 0, 0, 0, 0), {}, "0 players", "No one on the leaderboard yet",
       "Not ranked yet. Your trophies: 120"},
      {"offline", OnlineLeaderboard{false, 120, 0, {}, std::nullopt, {}}, {}, "", "Offline", "Your trophies: 120"},
  };
  // One view goes through the cases in order, so each also proves that the case before was
  // cleared: "not ranked yet" must show 3 rows right after a case with 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ShowOnline(c.board);
    EXPECT_TRUE(screen.Shown());
    EXPECT_EQ(Shown(), c.rows);
    EXPECT_EQ(Said(view->HeaderText), c.header);
    EXPECT_EQ(Said(view->StateText), c.state);
    // The own total stands in one of two labels, depending on the state. Joining them accepts
    // either, but fails if both show it at once.
    EXPECT_EQ(Said(view->OwnText) + Said(view->StateOwnText), c.own);
    EXPECT_FALSE(view->ListObj->activeInHierarchy());  // the local list stays out of it
    EXPECT_FALSE(view->EmptyText->gameObject().activeInHierarchy());
  }
}

TEST_F(OnlineLeaderboardTest, LoadingShowsTheOwnTotalAndAScreenClosedMeanwhileStaysClosed) {
  view->ShowLoading(340);
  EXPECT_TRUE(screen.Shown());
  EXPECT_EQ(Said(view->StateText), "Loading\u2026");
  EXPECT_EQ(Said(view->StateOwnText), "Your trophies: 340");
  EXPECT_EQ(Said(view->OwnText), "");
  EXPECT_TRUE(Shown().empty());

  view->ShowOnline(Board(5, 5, 3, 1, 5));
  EXPECT_TRUE(screen.Shown());
  EXPECT_EQ(Shown().size(), 5u);
  EXPECT_EQ(Said(view->StateText), "");

  // Closed while waiting: the late answer fills the screen but does not pop it up.
  view->ShowLoading(340);
  // The close holds back one answer only: the next ShowOnline leaves the screen hidden, and the
  // one after it opens the screen.
  view->OnBtnClose_Clicked();
  view->ShowOnline(Board(2, 2, 1, 1, 2));
  EXPECT_FALSE(screen.Shown());
  // Opened again, it shows.
  view->ShowOnline(Board(2, 2, 1, 1, 2));
  EXPECT_TRUE(screen.Shown());
  EXPECT_EQ(Shown(), Mine(1) + Top(2, 2));
}

TEST_F(OnlineLeaderboardTest, TheLocalListComesBackAsItWasAfterAnOnlineAnswer) {
  // The offline answer comes first because it sets the state text and the own total, which
  // ShowBest then has to clear.
  view->ShowOnline(OnlineLeaderboard{false, 120, 0, {}, std::nullopt, {}});
  view->ShowBest({{300, "2026-12-20T10:00:00Z"}, {120, "2026-12-21T10:00:00Z"}});
  EXPECT_TRUE(view->ListObj->activeInHierarchy());
  EXPECT_FALSE(view->OnlineListObj->activeInHierarchy());
  EXPECT_EQ(Said(view->StateText), "");
  EXPECT_EQ(Said(view->OwnText) + Said(view->StateOwnText), "");
  EXPECT_EQ(Said(view->HeaderText), "Best trophy totals");
  EXPECT_EQ(view->Rows[0].ScoreText->text(), "300");
  EXPECT_EQ(view->Rows[1].DateText->text(), "2026-12-21");
  EXPECT_FALSE(view->Rows[2].Obj->activeSelf());
}

}  // namespace
}  // namespace sl
