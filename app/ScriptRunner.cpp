/*
 * Turns script text into commands and plays them against a running game, frame by frame.
 * ForEachLine splits the text and numbers the lines, ParseLine turns one line into a ScriptCommand
 * without touching the game, and Execute injects the input, steps the app or prints the state. Run
 * does both for each line before reading the next, so the lines ahead of a bad one have already
 * taken effect; Check only parses. Two flags carry state between lines: mQuit ends the loop, and
 * mStartPending holds back the start-up frame until a command needs it.
 */
#include "app/ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <filesystem>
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
#include "ui/UIManager.h"

namespace sl {
namespace {
// Where a scripted swipe puts its finger (surface pixels over the board) and how far it drags.
constexpr Vector2 kSwipeFrom{360, 380};
// Spread over two frames: a swipe right presses at x 360, moves to 480 and is released at 600.
constexpr float kSwipeLength = 240;
// Longest wait one command may ask for, in seconds (a day of game time).
constexpr double kMaxWait = 86400;

// Splits at any whitespace, so an argument cannot contain a space: a tap path with one counts as
// two arguments and is refused.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Script text quoted in a message: a long word is cut, so a huge bad line
// gives a short message, and control characters show as '?'.
constexpr size_t kMaxQuoted = 40;
// Lengths are in bytes. A word of 100 bytes shows its first 40, then "... (100 characters)".
std::string Cut(const std::string& text) {
  std::string shown = text.substr(0, kMaxQuoted);
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
  // would turn into question marks.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (text.size() <= kMaxQuoted) return shown;
  return shown + "... (" + std::to_string(text.size()) + " characters)";
}
std::string Quoted(const std::string& text) { return "'" + Cut(text) + "'"; }
// Calls `each` with every line until it fails ("line N: reason" in `error`) or asks to stop.
template <typename Each>
bool ForEachLine(const std::string& text, std::string& error, Each each) {
  // Blank lines and comments are counted too, so the number in the error is the one a text editor
  // shows.
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // A script with CRLF line ends leaves a '\r' here, since getline only removes the '\n'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string reason;
    bool stop = false;
    if (!each(line, reason, stop)) {
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    if (stop) break;
  }
  return true;
}

}  // namespace

ScriptRunner::ScriptRunner(GameApp& app, std::ostream& out) : mApp(app), mOut(out) {}

void ScriptRunner::Frames(int count) {
  for (int i = 0; i < count; ++i) mApp.Step();
}

bool ScriptRunner::RunFile(const std::string& path, std::string& error) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as "not a folder" instead of throwing, so a
  // missing file goes on to ReadFile and gets its reason there.
  if (std::filesystem::is_directory(path, ec)) {
    error = "the script " + path + " is a folder";
    return false;
  }
  std::string text;
  std::string why;
  if (!FileSystem::ReadFile(path, text, FileSystem::kMaxScriptBytes, &why)) {
    error = "cannot read the script: the file " + why;
    return false;
  }
  return Run(text, error);
}

bool ScriptRunner::RunSession(GameApp& app, const std::string& path, std::ostream& out, std::string& error) {
  ScriptRunner runner(app, out);
  runner.StartOnFirstAction();  // start-up runs in the first frame, after the script's clock and ads lines
  return runner.RunFile(path, error);
}

bool ScriptRunner::Run(const std::string& text, std::string& error) {
  const bool ok = ForEachLine(text, error, [this](const std::string& line, std::string& reason, bool& stop) {
    ScriptCommand command;
    // The short circuit keeps a line that failed to parse from being executed; either call fills
    // in the reason.
    if (!ParseLine(line, command, reason) || !Execute(command, reason)) return false;
    stop = mQuit;
    return true;
  });
  if (!ok) return false;
  // Still pending only when no line went past the clock and ads settings; a dump, wait or quit has
  // already run the start-up frame in Execute.
  if (mStartPending) {  // a script of settings only still starts the game
    mStartPending = false;
    Frames(1);
  }
  return true;
}

bool ScriptRunner::Check(const std::string& text, std::string& error) {
  return ForEachLine(text, error, [](const std::string& line, std::string& reason, bool& stop) {
    ScriptCommand command;
    if (!ParseLine(line, command, reason)) return false;
    // Stops where Run would stop, so text after a quit line is not checked.
    stop = command.kind == ScriptCommand::Kind::Quit;
    return true;
  });
}

bool ScriptRunner::ParseLine(const std::string& line, ScriptCommand& out, std::string& reason) {
  using Kind = ScriptCommand::Kind;
  // Starting from a fresh command leaves the kind at None for a blank line or comment, which
  // Execute then passes over.
  out = ScriptCommand{};
  std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return true;
  const std::string& cmd = w[0];
  // The command word itself is in w[0], so n arguments mean n + 1 words.
  auto arity = [&](size_t n) {
    if (w.size() == n + 1) return true;
    reason = Quoted(cmd) + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
    return false;
  };
  if (cmd == "wait") {
    if (!arity(1)) return false;
    double seconds = 0;
    auto [end, ec] = compat::from_chars(w[1].data(), w[1].data() + w[1].size(), seconds);
    // The end check refuses trailing text such as "5s". Writing !(seconds >= 0) rather than
    // seconds < 0 also refuses NaN, for which every comparison is false; infinity fails the upper
    // limit.
    if (ec != std::errc() || end != w[1].data() + w[1].size() || !(seconds >= 0) || seconds > kMaxWait) {
      reason = "wait needs a number of seconds from 0 to 86400, not " + Quoted(w[1]);
      return false;
    }
    out.kind = Kind::Wait;
    // Rounds to the nearest whole frame: 0.5 s at 60 frames a second is 30 frames, and 0.001 s is
    // none. The limit of one day is about 5.18 million frames, which fits an int.
    out.frames = static_cast<int>(std::lround(seconds / GameApp::kFixedStep));
    return true;
  }
  if (cmd == "swipe") {
    if (!arity(1)) return false;
    if (w[1] == "left") out.swipe = {-kSwipeLength, 0};
    else if (w[1] == "right") out.swipe = {kSwipeLength, 0};
    else if (w[1] == "up") out.swipe = {0, kSwipeLength};
    else if (w[1] == "down") out.swipe = {0, -kSwipeLength};
    else {
      reason = "swipe needs left, right, up or down, not " + Quoted(w[1]);
      return false;
    }
    out.kind = Kind::Swipe;
    return true;
  }
  if (cmd == "drag") {
    // A last word "hold" keeps the finger down (a picture of the chain being dragged).
    const bool hold = w.back() == "hold";
    // At least one point must remain besides the command and "hold", so "drag hold" is refused.
    // Execute relies on this when it takes the first and last point.
    if (w.size() < (hold ? 3u : 2u)) {
      reason = "drag takes one or more points X,Y";
      return false;
    }
    // The bound leaves out a closing "hold", which is not a point. For "drag 10,20 30,40 hold" it
    // reads words 1 and 2.
    for (size_t i = 1; i < w.size() - (hold ? 1 : 0); ++i) {
      float x = 0, y = 0;
      if (!ParsePoint(w[i], x, y)) {
        reason = "drag needs points X,Y inside the 720x1280 surface, not " + Quoted(w[i]);
        return false;
      }
      out.points.push_back({x, y});
    }
    out.kind = Kind::Drag;
    out.hold = hold;
    return true;
  }
  if (cmd == "tap") {
    if (!arity(1)) return false;
    out.kind = Kind::Tap;
    out.path = w[1];
    return true;
  }
  if (cmd == "clock") {
    if (!arity(1)) return false;
    auto ticks = DeviceClock::Parse(w[1]);
    if (!ticks) {
      reason = "clock needs a local time YYYY-MM-DDTHH:MM, not " + Quoted(w[1]);
      return false;
    }
    out.kind = Kind::Clock;
    out.ticks = *ticks;
    return true;
  }
  if (cmd == "ads") {
    if (!arity(1)) return false;
    if (!LocalAdProvider::ParseMode(w[1], out.mode)) {
      reason = "ads needs ready, none or fail, not " + Quoted(w[1]);
      return false;
    }
    out.kind = Kind::Ads;
    return true;
  }
  if (cmd == "dump" || cmd == "quit") {
    if (!arity(0)) return false;
    out.kind = cmd == "dump" ? Kind::Dump : Kind::Quit;
    return true;
  }
  reason = "unknown command " + Quoted(cmd);
  return false;
}

bool ScriptRunner::Execute(const ScriptCommand& command, std::string& reason) {
  using Kind = ScriptCommand::Kind;
  if (command.kind == Kind::None) return true;
  // Clock and ads lines pass without a frame, so they can shape the start-up. Every other command,
  // even "wait 0", first runs that one frame.
  if (mStartPending && command.kind != Kind::Clock && command.kind != Kind::Ads) {
    mStartPending = false;
    Frames(1);  // start-up, under the clock and ad mode set so far
  }
  switch (command.kind) {
    case Kind::None:
      return true;
    case Kind::Wait:
      Frames(command.frames);
      return true;
    case Kind::Swipe:
      Input::InjectPointerDown(kSwipeFrom);
      // The halfway move gets a frame of its own, so the game sees a moving finger before the
      // release.
      Input::InjectPointerMove(kSwipeFrom + command.swipe * 0.5f);
      Frames(1);
      Input::InjectPointerUp(kSwipeFrom + command.swipe);
      Frames(1);
      return true;
    case Kind::Drag:
      // The press has its own frame before the first move, and each further point has one too. A
      // single point is thus a press and a release in place over two frames.
      Input::InjectPointerDown(command.points.front());
      Frames(1);
      for (size_t i = 1; i < command.points.size(); ++i) {
        Input::InjectPointerMove(command.points[i]);
        Frames(1);
      }
      // No release is injected, so the pointer is still down when the next command runs.
      if (command.hold) return true;
      Input::InjectPointerUp(command.points.back());
      Frames(1);
      return true;
    case Kind::Tap: {
      // Paths are taken from the scene root, or under the UI canvas.
      std::string path = command.path;
      // The path as written wins; the canvas prefix is tried only when nothing is found there. If
      // neither exists the path stays as written, and ClickPath gives the reason.
      if (!Scene::Current()->Find(path) && Scene::Current()->Find("Canvas/" + path)) path = "Canvas/" + path;
      Button::ClickResult r = Button::ClickPath(path);
      if (r != Button::ClickResult::Clicked) {
        reason = "cannot tap " + Cut(command.path) + ": " + Button::Describe(r);
        // For a covered button, the path of the object hit at its centre is added, which tells the
        // script's writer what is in the way.
        if (r == Button::ClickResult::Covered)
          if (auto* rect = Scene::Current()->Find(path)->GetComponent<RectTransform>())
            if (HitArea* top = Input::Raycast(rect->WorldCenter())) reason += " (" + top->gameObject().path() + ")";
        return false;
      }
      // Gives the game one frame to react before the next line runs.
      Frames(1);
      return true;
    }
    case Kind::Clock:
      DeviceClock::Pin(command.ticks);
      return true;
    case Kind::Ads:
      LocalAdProvider::SetMode(command.mode);
      return true;
    case Kind::Dump:
      // An indent of -1 keeps the JSON on one line, and the replace handler substitutes invalid
      // UTF-8 instead of throwing. The flush lets a reading process see each dump at once.
      mOut << Dump(mApp.parts()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
      return true;
    case Kind::Quit:
      mQuit = true;
      return true;
  }
  return true;
}

bool ScriptRunner::ParsePoint(const std::string& text, float& x, float& y) {
  // Splits at the first comma. In "1,2,3" the second part is "2,3", where the number ends before
  // the text does, so the point is refused.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto number = [](const char* from, const char* to, float& out) {
    auto [end, ec] = compat::from_chars(from, to, out);
    return ec == std::errc() && end == to && std::isfinite(out);
  };
  const char* s = text.data();
  // x may already be overwritten when y turns out to be bad, so callers must not use either value
  // after false.
  if (!number(s, s + comma, x) || !number(s + comma + 1, s + text.size(), y)) return false;
  // The edges count as inside: 0,0 and 720,1280 are both accepted.
  return x >= 0 && y >= 0 && x <= 720 && y <= 1280;
}

nlohmann::json ScriptRunner::Dump(const GameParts& parts) {
  using nlohmann::json;
  // The model must be present; the other parts may be null.
  GameModel& game = parts.model->Game();
  MessageBoxModel& box = parts.model->MessageBox();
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
  if (Game2048Manager* board = parts.swipe) {
    // Row 0 is the bottom of the board, so counting y down puts the top row first in the JSON.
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
  // Without blocks on the link board, linkGrid is an empty array rather than rows of zeros.
  if (LinkGameManager* link = parts.link; link && link->GridBlockCount() > 0) {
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
  // Without a battle these keys are left out altogether, so a reader must not expect them in every
  // dump.
  if (BattleGameManager* battle = parts.battle) {
    d["round"] = battle->Round;
    d["countdown"] = battle->CountDownTimer();
    d["playing"] = !battle->GamePause;
    d["soldiers"] = {{"player", battle->LivePlayerDict().size()}, {"enemy", battle->LiveEnemyDict().size()}};
    d["baseHp"] = {{"player", battle->PlayerBuilding ? battle->PlayerBuilding->Hp() : 0},
                   {"enemy", battle->EnemyBuilding ? battle->EnemyBuilding->Hp() : 0}};
  }
  json screens = json::array();
  if (UIManager* ui = parts.ui)
    for (int i = 0; i < kUIBoxTypeCount; ++i)
      if (ui->IsUIActive(static_cast<UIBoxType>(i))) screens.push_back(std::string(kUIBoxTypeNames[i]));
  d["screens"] = screens;
  d["toast"] = box.ToastTips();
  d["messageBox"] = {{"title", box.TxTitle()}, {"content", box.TxContent()}};
  return d;
}

}  // namespace sl
