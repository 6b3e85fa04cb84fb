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

#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sl {

class GameApp;

class ScriptRunner {
 public:
  ScriptRunner(GameApp& app, std::ostream& out);

  // Runs the script file; false with "LINE: reason" in `error` when it stopped on a bad line.
  bool RunFile(const std::string& path, std::string& error);
  // Runs a script given as text.
  bool Run(const std::string& text, std::string& error);
  bool quitRequested() const { return mQuit; }
  // The game was booted but not stepped: start-up waits for the first line that is not clock or ads.
  void StartOnFirstAction() { mStartPending = true; }

  // The state that `dump` prints.
  static nlohmann::json Dump();
  // "X,Y" in surface pixels, within the 720x1280 surface.
  static bool ParsePoint(const std::string& text, float& x, float& y);

 private:
  bool Execute(const std::string& line, std::string& reason);
  void Frames(int count);

  GameApp& mApp;
  std::ostream& mOut;
  bool mQuit = false;
  bool mStartPending = false;
};

}  // namespace sl
