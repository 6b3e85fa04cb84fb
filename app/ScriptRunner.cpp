#include "app/ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/Building.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
#include "model/GameModel.h"
#include "model/MessageBoxModel.h"
#include "model/Model.h"
#include "platform/Button.h"
#include "platform/Compat.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/HitArea.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "services/LocalAdProvider.h"
#include "ui/UIManager.h"

namespace sl {
namespace {
// Where a scripted swipe puts its finger (surface pixels over the board) and how far it drags.
constexpr Vector2 kSwipeFrom{360, 380};
constexpr float kSwipeLength = 240;
// Longest wait one command may ask for, in seconds (a day of game time).
constexpr double kMaxWait = 86400;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}
}  // namespace

ScriptRunner::ScriptRunner(GameApp& app, std::ostream& out) : mApp(app), mOut(out) {}

void ScriptRunner::Frames(int count) {
  for (int i = 0; i < count; ++i) mApp.Step();
}

bool ScriptRunner::RunFile(const std::string& path, std::string& error) {
  std::string text;
  if (!FileSystem::ReadFile(path, text)) {
    error = "cannot read the script " + path;
    return false;
  }
  return Run(text, error);
}

bool ScriptRunner::Run(const std::string& text, std::string& error) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; !mQuit && std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string reason;
    if (!Execute(line, reason)) {
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  if (mStartPending) {  // a script of settings only still starts the game
    mStartPending = false;
    Frames(1);
  }
  return true;
}

bool ScriptRunner::Execute(const std::string& line, std::string& reason) {
  std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return true;
  const std::string& cmd = w[0];
  if (mStartPending && cmd != "clock" && cmd != "ads") {
    mStartPending = false;
    Frames(1);  // start-up, under the clock and ad mode set so far
  }
  auto arity = [&](size_t n) {
    if (w.size() == n + 1) return true;
    reason = "'" + cmd + "' takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
    return false;
  };
  if (cmd == "wait") {
    if (!arity(1)) return false;
    double seconds = 0;
    auto [end, ec] = compat::from_chars(w[1].data(), w[1].data() + w[1].size(), seconds);
    if (ec != std::errc() || end != w[1].data() + w[1].size() || !(seconds >= 0) || seconds > kMaxWait) {
      reason = "wait needs a number of seconds from 0 to 86400, not '" + w[1] + "'";
      return false;
    }
    Frames(static_cast<int>(std::lround(seconds / GameApp::kFixedStep)));
    return true;
  }
  if (cmd == "swipe") {
    if (!arity(1)) return false;
    Vector2 d;
    if (w[1] == "left") d = {-kSwipeLength, 0};
    else if (w[1] == "right") d = {kSwipeLength, 0};
    else if (w[1] == "up") d = {0, kSwipeLength};
    else if (w[1] == "down") d = {0, -kSwipeLength};
    else {
      reason = "swipe needs left, right, up or down, not '" + w[1] + "'";
      return false;
    }
    Input::InjectPointerDown(kSwipeFrom);
    Input::InjectPointerMove(kSwipeFrom + d * 0.5f);
    Frames(1);
    Input::InjectPointerUp(kSwipeFrom + d);
    Frames(1);
    return true;
  }
  if (cmd == "drag") {
    if (w.size() < 2) {
      reason = "drag takes one or more points X,Y";
      return false;
    }
    std::vector<Vector2> points;
    for (size_t i = 1; i < w.size(); ++i) {
      float x = 0, y = 0;
      if (!ParsePoint(w[i], x, y)) {
        reason = "drag needs points X,Y inside the 720x1280 surface, not '" + w[i] + "'";
        return false;
      }
      points.push_back({x, y});
    }
    Input::InjectPointerDown(points.front());
    Frames(1);
    for (size_t i = 1; i < points.size(); ++i) {
      Input::InjectPointerMove(points[i]);
      Frames(1);
    }
    Input::InjectPointerUp(points.back());
    Frames(1);
    return true;
  }
  if (cmd == "tap") {
    if (!arity(1)) return false;
    // Paths are taken from the scene root, or under the UI canvas.
    std::string path = w[1];
    if (!Scene::Current()->Find(path) && Scene::Current()->Find("Canvas/" + path)) path = "Canvas/" + path;
    Button::ClickResult r = Button::ClickPath(path);
    if (r != Button::ClickResult::Clicked) {
      reason = "cannot tap " + w[1] + ": " + Button::Describe(r);
      if (r == Button::ClickResult::Covered)
        if (auto* rect = Scene::Current()->Find(path)->GetComponent<RectTransform>())
          if (HitArea* top = Input::Raycast(rect->WorldCenter())) reason += " (" + top->gameObject().path() + ")";
      return false;
    }
    Frames(1);
    return true;
  }
  if (cmd == "clock") {
    if (!arity(1)) return false;
    auto ticks = DeviceClock::Parse(w[1]);
    if (!ticks) {
      reason = "clock needs a local time YYYY-MM-DDTHH:MM, not '" + w[1] + "'";
      return false;
    }
    DeviceClock::Pin(*ticks);
    return true;
  }
  if (cmd == "ads") {
    if (!arity(1)) return false;
    LocalAdProvider::Mode mode;
    if (!LocalAdProvider::ParseMode(w[1], mode)) {
      reason = "ads needs ready, none or fail, not '" + w[1] + "'";
      return false;
    }
    LocalAdProvider::SetMode(mode);
    return true;
  }
  if (cmd == "dump") {
    if (!arity(0)) return false;
    mOut << Dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    return true;
  }
  if (cmd == "quit") {
    if (!arity(0)) return false;
    mQuit = true;
    return true;
  }
  reason = "unknown command '" + cmd + "'";
  return false;
}

bool ScriptRunner::ParsePoint(const std::string& text, float& x, float& y) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto number = [](const char* from, const char* to, float& out) {
    auto [end, ec] = compat::from_chars(from, to, out);
    return ec == std::errc() && end == to && std::isfinite(out);
  };
  const char* s = text.data();
  if (!number(s, s + comma, x) || !number(s + comma + 1, s + text.size(), y)) return false;
  return x >= 0 && y >= 0 && x <= 720 && y <= 1280;
}

nlohmann::json ScriptRunner::Dump() {
  using nlohmann::json;
  GameModel& game = Model::Instance().Game();
  MessageBoxModel& box = Model::Instance().MessageBox();
  json locks = json::array();
  for (int i = 0; i < 8; ++i) locks.push_back(game.IsMapLock(i));
  json d = {
      {"player",
       {{"level", game.PlayerLevel()},
        {"playCount", game.PlayCount()},
        {"trophy", game.PlayerTrophy()},
        {"coin", game.PlayerCoin()},
        {"mapIndex", game.MapIndex()},
        {"mapLocked", locks},
        {"signCount", game.DailySignCount()},
        {"lastSignTicks", game.LastSignTicks()}}},
  };
  // The board from its top row down, as it looks: 0 is an empty cell, n a tile of 2^n.
  json grid = json::array();
  if (Game2048Manager* board = Game2048Manager::Instance) {
    for (int y = board->GridSize.y - 1; y >= 0; --y) {
      json row = json::array();
      for (int x = 0; x < board->GridSize.x; ++x) {
        BasicBlock* b = board->GetBlock({x, y});
        row.push_back(b ? b->Number : 0);
      }
      grid.push_back(row);
    }
  }
  d["grid"] = grid;
  // The link board the same way, while a game runs on it.
  d["board"] = BoardChoice::BoardType();
  json linkGrid = json::array();
  if (LinkGameManager* link = LinkGameManager::Instance; link && link->GridBlockCount() > 0) {
    for (int y = link->GridSize.y - 1; y >= 0; --y) {
      json row = json::array();
      for (int x = 0; x < link->GridSize.x; ++x) {
        LinkBlock* b = link->GetBlock({x, y});
        row.push_back(b ? b->Number() : 0);
      }
      linkGrid.push_back(row);
    }
  }
  d["linkGrid"] = linkGrid;
  if (BattleGameManager* battle = BattleGameManager::Instance) {
    d["round"] = battle->Round;
    d["countdown"] = battle->CountDownTimer();
    d["playing"] = !battle->GamePause;
    d["soldiers"] = {{"player", battle->LivePlayerDict().size()}, {"enemy", battle->LiveEnemyDict().size()}};
    d["baseHp"] = {{"player", battle->PlayerBuilding ? battle->PlayerBuilding->Hp() : 0},
                   {"enemy", battle->EnemyBuilding ? battle->EnemyBuilding->Hp() : 0}};
  }
  json screens = json::array();
  if (UIManager* ui = UIManager::instance)
    for (int i = 0; i < kUIBoxTypeCount; ++i)
      if (ui->IsUIActive(static_cast<UIBoxType>(i))) screens.push_back(std::string(kUIBoxTypeNames[i]));
  d["screens"] = screens;
  d["toast"] = box.ToastTips();
  d["messageBox"] = {{"title", box.TxTitle()}, {"content", box.TxContent()}};
  return d;
}

}  // namespace sl
