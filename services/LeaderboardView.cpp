/*
 * Drives one pop-up that shows either the local totals or the online board. Open gets the screen
 * and, when it was just built, has Wire look up the widgets and attach the view. ShowBest,
 * ShowLoading and ShowOnline then fill it, each switching off the parts that belong to the other
 * states. ShowOnline gets its rows from Arrange, which touches no widgets. Two flags carry a close
 * made during loading over to the answer, so that a late answer does not reopen the screen.
 */
#include "services/LeaderboardView.h"

#include <algorithm>
#include <cstdio>

#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "services/OverlayScreen.h"

namespace sl {
namespace {

// Writes error only while it is empty, so the caller can look up many widgets in a row and still
// report the first one that failed.
template <class T>
T* FindWidget(GameObject& screen, const std::string& path, std::string& error) {
  GameObject* obj = screen.Find(path);
  T* widget = obj ? obj->GetComponent<T>() : nullptr;
  if (!widget && error.empty()) error = screen.name() + "/" + path + (obj ? ": wrong kind of widget" : ": missing");
  return widget;
}

// 1234567 as "1,234,567".
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: for 1234567 before index 1
    // (six left) and index 4 (three left). The i > 0 test prevents a leading comma in 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string OwnTotalLine(int64_t total) { return "Your trophies: " + Grouped(total); }

}  // namespace

bool LeaderboardView::Wire(GameObject& screen, std::string& error) {
  error.clear();
  // Everything is gathered in locals first, so a layout with a missing widget gets no view
  // component and no click handler.
  std::array<Row, kRowCount> rows;
  for (int i = 0; i < kRowCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Panel/List/Row%02d", i + 1);
    Row& row = rows[static_cast<size_t>(i)];
    row.Obj = screen.Find(name);
    if (!row.Obj && error.empty()) error = screen.name() + "/" + name + ": missing";
    row.RankText = FindWidget<Text>(screen, std::string(name) + "/RankText", error);
    row.ScoreText = FindWidget<Text>(screen, std::string(name) + "/ScoreText", error);
    row.DateText = FindWidget<Text>(screen, std::string(name) + "/DateText", error);
  }
  std::array<OnlineRow, kOnlineRowCount> online;
  for (int i = 0; i < kOnlineRowCount; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "Panel/OnlineList/Row%02d", i + 1);
    const std::string path = name;
    OnlineRow& row = online[static_cast<size_t>(i)];
    row.Obj = screen.Find(path);
    if (!row.Obj && error.empty()) error = screen.name() + "/" + path + ": missing";
    row.MarkObj = screen.Find(path + "/Mark");
    if (!row.MarkObj && error.empty()) error = screen.name() + "/" + path + "/Mark: missing";
    row.IconObj = screen.Find(path + "/Icon");
    if (!row.IconObj && error.empty()) error = screen.name() + "/" + path + "/Icon: missing";
    row.RankText = FindWidget<Text>(screen, path + "/RankText", error);
    row.NameText = FindWidget<Text>(screen, path + "/NameText", error);
    row.TotalText = FindWidget<Text>(screen, path + "/TotalText", error);
  }
  GameObject* list = screen.Find("Panel/List");
  GameObject* onlineList = screen.Find("Panel/OnlineList");
  if ((!list || !onlineList) && error.empty()) error = screen.name() + "/Panel/" + (list ? "OnlineList" : "List") + ": missing";
  Text* header = FindWidget<Text>(screen, "Panel/HeaderText", error);
  Text* empty = FindWidget<Text>(screen, "Panel/EmptyText", error);
  Text* state = FindWidget<Text>(screen, "Panel/StateText", error);
  Text* own = FindWidget<Text>(screen, "Panel/OwnText", error);
  Text* stateOwn = FindWidget<Text>(screen, "Panel/StateOwnText", error);
  Button* close = FindWidget<Button>(screen, "Panel/BtnClose", error);
  // Past this point no gathered pointer is null, which is why the Show methods use them without
  // checks.
  if (!error.empty()) return false;
  auto& view = screen.AddComponent<LeaderboardView>();
  view.Rows = rows;
  view.ListObj = list;
  view.HeaderText = header;
  view.EmptyText = empty;
  view.OnlineRows = online;
  view.OnlineListObj = onlineList;
  view.StateText = state;
  view.OwnText = own;
  view.StateOwnText = stateOwn;
  view.CloseBtn = close;
  close->onClick.Add(&view, &LeaderboardView::OnBtnClose_Clicked);
  return true;
}

void LeaderboardView::ShowBest(const std::vector<LeaderboardEntry>& best) {
  for (size_t i = 0; i < Rows.size(); ++i) {
    Row& row = Rows[i];
    const bool used = i < best.size();
    // Rows without an entry are hidden, since they may still hold text from an earlier showing.
    row.Obj->SetActive(used);
    if (!used) continue;
    row.RankText->SetText(std::to_string(i + 1));
    row.ScoreText->SetText(std::to_string(best[i].score));
    row.DateText->SetText(best[i].date.substr(0, 10));  // the day is enough on screen
  }
  EmptyText->gameObject().SetActive(best.empty());
  ListObj->SetActive(true);
  HeaderText->SetText("Best trophy totals");
  OnlineListObj->SetActive(false);
  StateText->gameObject().SetActive(false);
  OwnText->gameObject().SetActive(false);
  StateOwnText->gameObject().SetActive(false);
  // Ends a pending load as well; otherwise a close made during it would keep a later ShowOnline
  // from opening the screen.
  mLoading = mClosedWhileLoading = false;
  OverlayScreen::Show(gameObject());
}

// Reads whether the online list is active to choose the text for the player's total, so callers
// must switch that list on or off first. An empty state or own hides its text.
void LeaderboardView::ShowState(const std::string& state, const std::string& own) {
  ListObj->SetActive(false);
  EmptyText->gameObject().SetActive(false);
  StateText->SetText(state);
  StateText->gameObject().SetActive(!state.empty());
  // Without a list the player's total reads as part of the state.
  Text* shown = OnlineListObj->activeSelf() ? OwnText : StateOwnText;
  Text* other = shown == OwnText ? StateOwnText : OwnText;
  shown->SetText(own);
  shown->gameObject().SetActive(!own.empty());
  other->gameObject().SetActive(false);
}

void LeaderboardView::ShowLoading(int64_t ownTotal) {
  HeaderText->SetText("");
  OnlineListObj->SetActive(false);
  ShowState("Loading\u2026", OwnTotalLine(ownTotal));
  mLoading = true;
  mClosedWhileLoading = false;
  OverlayScreen::Show(gameObject());
}

void LeaderboardView::ShowOnline(const OnlineLeaderboard& board) {
  // Read before the next line clears both flags. Only a close during this load counts; an answer
  // that comes with no load pending opens the screen.
  const bool stayClosed = mLoading && mClosedWhileLoading;
  mLoading = mClosedWhileLoading = false;
  if (!board.online) {
    HeaderText->SetText("");
    OnlineListObj->SetActive(false);
    ShowState("Offline", OwnTotalLine(board.ownTotal));
  } else {
    const std::vector<ShownRow> shown = Arrange(board, OnlineRows.size());
    for (size_t i = 0; i < OnlineRows.size(); ++i) {
      OnlineRow& row = OnlineRows[i];
      row.Obj->SetActive(i < shown.size());
      if (i >= shown.size()) continue;
      const ShownRow& s = shown[i];
      row.MarkObj->SetActive(s.mine);
      row.IconObj->SetActive(!s.gap);
      row.RankText->SetText(s.gap ? "" : Grouped(s.row.rank));
      row.NameText->SetText(s.gap ? "\u2026" : s.mine ? s.row.name + " (you)" : s.row.name);
      row.TotalText->SetText(s.gap ? "" : Grouped(s.row.total));
    }
    // Has to come before ShowState below, which places the player's total by this list's active
    // state.
    OnlineListObj->SetActive(!shown.empty());
    HeaderText->SetText(Grouped(board.players) + (board.players == 1 ? " player" : " players"));
    const std::string own = board.me ? OwnTotalLine(board.ownTotal)
                                     : "Not ranked yet. " + OwnTotalLine(board.ownTotal);
    ShowState(shown.empty() ? "No one on the leaderboard yet" : "", own);
  }
  if (stayClosed) return;
  OverlayScreen::Show(gameObject());
}

// With capacity 16, top ranks 1 to 20 and rows 48 to 52 around a player at 50, five rows are near
// and eleven are left for the top. Rank 48 does not follow 11, so one more top row gives way to
// the gap: ranks 1 to 10, the gap, then 48 to 52, sixteen rows in all.
std::vector<LeaderboardView::ShownRow> LeaderboardView::Arrange(const OnlineLeaderboard& board, size_t capacity) {
  if (capacity == 0) return {};
  // Matches by player rather than rank, so another player tied at the same rank is not marked as
  // the player's own row.
  const auto isMe = [&](const OnlineRankRow& r) { return board.me && r.player == board.me->player; };
  std::vector<ShownRow> top;
  for (const OnlineRankRow& r : board.top) top.push_back({false, isMe(r), r});
  const bool meInTop = std::any_of(top.begin(), top.end(), [](const ShownRow& s) { return s.mine; });
  if (!board.me || meInTop) {
    if (top.size() > capacity) top.resize(capacity);
    return top;
  }
  // The player is below the top: the rows around the player's rank that the
  // top does not already show, with the player's own row among them.
  const int64_t lastTop = board.top.empty() ? 0 : board.top.back().rank;
  // Rows up to the last top rank are skipped, so a window that overlaps the top does not list
  // anyone twice.
  std::vector<ShownRow> near;
  for (const OnlineRankRow& r : board.around)
    if (r.rank > lastTop) near.push_back({false, isMe(r), r});
  if (std::none_of(near.begin(), near.end(), [](const ShownRow& s) { return s.mine; })) {
    const auto at = std::find_if(near.begin(), near.end(), [&](const ShownRow& s) { return s.row.rank > board.me->rank; });
    // Goes before the first row of a worse rank, so after any tied rows, which keeps the ranks in
    // order.
    near.insert(at, {false, true, *board.me});
  }
  // Too many for the list: keep the player's row and its neighbours nearest it.
  while (near.size() > capacity) {
    const size_t mine = static_cast<size_t>(
        std::find_if(near.begin(), near.end(), [](const ShownRow& s) { return s.mine; }) - near.begin());
    // Drops a row from the side with more rows, or from the front when both are equal. As near has
    // at least two rows here, the player's row is never the one dropped, and near is not empty
    // afterwards.
    if (mine >= near.size() - 1 - mine)
      near.erase(near.begin());
    else
      near.pop_back();
  }
  // As much of the top as fits, with one row for the gap when ranks are left out.
  size_t keep = std::min(top.size(), capacity - near.size());
  // With no top row kept the count starts from rank 0, so near rows that begin at rank 1 need no
  // gap.
  const auto gapAfter = [&](size_t kept) { return near.front().row.rank > (kept ? top[kept - 1].row.rank : 0) + 1; };
  if (keep > 0 && keep + near.size() == capacity && gapAfter(keep)) --keep;
  // Worked out again because keep may have just shrunk.
  const bool gap = gapAfter(keep);
  top.resize(keep);
  std::vector<ShownRow> out = std::move(top);
  // When the near rows alone fill the capacity there is no room for a gap row, and it is left out.
  if (gap && out.size() + near.size() < capacity) out.push_back({true, false, {}});
  out.insert(out.end(), near.begin(), near.end());
  return out;
}

void LeaderboardView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  // Remembered only during loading; ShowOnline reads it when the answer arrives.
  if (mLoading) mClosedWhileLoading = true;
  gameObject().SetActive(false);
}

LeaderboardView* LeaderboardView::Open(OverlayScreen& overlay) {
  std::string error;
  bool built = false;
  GameObject* screen = overlay.Get(error, &built);
  // Wire runs only on a newly built screen; on a reused one it would add a second view and a
  // second click handler.
  if (screen && built && !Wire(*screen, error)) {
    overlay.Discard();
    screen = nullptr;
  }
  if (!screen) {
    Debug::Log("game services: cannot show the leaderboard: " + error);
    return nullptr;
  }
  return screen->GetComponent<LeaderboardView>();
}

}  // namespace sl
