/*
 * Connects the leaderboard screen's widgets to a LeaderboardView and fills them with the best
 * totals. Wire looks up each widget by path and adds the component only when none is missing;
 * ShowBest uses those pointers without testing them, so Wire must have succeeded first.
 */
#include "services/LeaderboardView.h"

#include <cstdio>

#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "services/OverlayScreen.h"

namespace sl {
namespace {

// Only the first problem is kept in error; later lookups still run but do not overwrite it.
template <class T>
T* FindWidget(GameObject& screen, const std::string& path, std::string& error) {
  GameObject* obj = screen.Find(path);
  T* widget = obj ? obj->GetComponent<T>() : nullptr;
  if (!widget && error.empty()) error = screen.name() + "/" + path + (obj ? ": wrong kind of widget" : ": missing");
  return widget;
}

}  // namespace

bool LeaderboardView::Wire(GameObject& screen, std::string& error) {
  error.clear();
  std::array<Row, kRowCount> rows;
  // Rows are numbered from 1 with two digits, so i = 0 looks for Panel/List/Row01.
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
  Text* empty = FindWidget<Text>(screen, "Panel/EmptyText", error);
  Button* close = FindWidget<Button>(screen, "Panel/BtnClose", error);
  // Nothing has been added to the screen yet, so a failed Wire leaves it unchanged.
  if (!error.empty()) return false;
  auto& view = screen.AddComponent<LeaderboardView>();
  view.Rows = rows;
  view.EmptyText = empty;
  view.CloseBtn = close;
  close->onClick.Add(&view, &LeaderboardView::OnBtnClose_Clicked);
  return true;
}

void LeaderboardView::ShowBest(const std::vector<LeaderboardEntry>& best) {
  // Rows beyond the last entry are hidden and keep their old text; entries beyond the last row are
  // not shown.
  for (size_t i = 0; i < Rows.size(); ++i) {
    Row& row = Rows[i];
    const bool used = i < best.size();
    row.Obj->SetActive(used);
    if (!used) continue;
    row.RankText->SetText(std::to_string(i + 1));
    row.ScoreText->SetText(std::to_string(best[i].score));
    // The first ten characters of 2026-12-23T15:00:00 are 2026-12-23.
    row.DateText->SetText(best[i].date.substr(0, 10));  // the day is enough on screen
  }
  EmptyText->gameObject().SetActive(best.empty());
  OverlayScreen::Show(gameObject());
}

void LeaderboardView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  gameObject().SetActive(false);
}

}  // namespace sl
