// Scripted sessions: a text file of commands, one a line, that plays the
// game the way a player does (taps, swipes, waits) and reads its state back.
//
//   wait SECONDS                 run the game for that long (1/60 s frames)
//   swipe left|right|up|down     a drag over the swipe board
//   drag X1,Y1 X2,Y2 ...         a drag through points in surface pixels (origin bottom-left):
//                                press at the first, move through the others a frame each,
//                                release at the last (the link board's chains; one point taps)
//   tap OBJECT-PATH              click a button by its path, e.g. UIRoot/Hud/BtnShop
//   clock YYYY-MM-DDTHH:MM       set the device clock (it then stays there)
//   ads ready|none|fail          what the local ad provider does
//   dump                         one line of JSON with the game's state
//   quit                         end the session
//
// Blank lines and lines starting with '#' are skipped. A bad line, or a tap
// that cannot reach its button, stops the script with its line number and
// reason. In a session whose game has not run its first frame yet, clock and
// ads lines at the top apply to the start-up (the sign-in calendar, the ad
// service's start); the first other line runs the start-up frame first.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/GameScene.h"
#include "platform/Math.h"
#include "services/LocalAdProvider.h"

namespace sl {

class GameApp;

// One line of a script, read but not yet run.
struct ScriptCommand {
  enum class Kind { None, Wait, Swipe, Drag, Tap, Clock, Ads, Dump, Quit };
  Kind kind = Kind::None;  // None: a blank line or a comment
  int frames = 0;          // wait
  Vector2 swipe;           // swipe: the drag from its start
  std::vector<Vector2> points;  // drag
  bool hold = false;            // drag: the finger stays down
  std::string path;        // tap
  int64_t ticks = 0;       // clock
  LocalAdProvider::Mode mode = LocalAdProvider::Mode::Ready;  // ads
};

class ScriptRunner {
 public:
  ScriptRunner(GameApp& app, std::ostream& out);

  // Runs the script file; false with "LINE: reason" in `error` when it stopped on a bad line.
  bool RunFile(const std::string& path, std::string& error);
  // Runs a script given as text.
  bool Run(const std::string& text, std::string& error);
  // A whole session on a booted game that has not run a frame yet: clock
  // and ads lines at the top apply to its start-up. The one rule of every
  // mode that runs a script.
  static bool RunSession(GameApp& app, const std::string& path, std::ostream& out, std::string& error);
  // Reads one line; false with the reason when it is not a command. Quoted
  // script text in the reason is cut to a few dozen characters.
  static bool ParseLine(const std::string& line, ScriptCommand& out, std::string& reason);
  // Reads a whole script up to its end or its quit line without running it.
  static bool Check(const std::string& text, std::string& error);
  bool quitRequested() const { return mQuit; }
  // The game was booted but not stepped: start-up waits for the first line that is not clock or ads.
  void StartOnFirstAction() { mStartPending = true; }

  // The state that `dump` prints, read from a booted game's parts.
  static nlohmann::json Dump(const GameParts& parts);
  // "X,Y" in surface pixels, within the 720x1280 surface.
  static bool ParsePoint(const std::string& text, float& x, float& y);

 private:
  bool Execute(const ScriptCommand& command, std::string& reason);
  void Frames(int count);

  GameApp& mApp;
  std::ostream& mOut;
  bool mQuit = false;
  bool mStartPending = false;
};

}  // namespace sl
