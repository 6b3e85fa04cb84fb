// The bot: plays whole games through the real input path. During a round's
// countdown it waits for the board to rest, picks a swipe and performs it
// as pointer gestures that the board reads like a player's; it starts games
// with the screens' own buttons (tutorial, play, continue). Used by --autoplay and the
// balance report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace sl {

class GameApp;

class AutoPlayer {
 public:
  struct GameResult {
    int number = 0;
    bool won = false;
    int rounds = 0;
    int trophies = 0;  // totals after the game
    int coins = 0;
    bool ghostArmed = false;
    bool finished = false;             // false: gave up at the time limit
    std::vector<float> fightSeconds;   // one entry per fight that began
  };

  // Moves on the board, as the swipe gesture names them.
  enum class Move { Left, Right, Up, Down };
  using Grid = std::array<std::array<int, 4>, 4>;  // [x][y] levels, 0 empty
  // A link board layout, [x][y] levels, 0 empty.
  using LinkGrid = std::vector<std::vector<int>>;

  explicit AutoPlayer(GameApp& app);
  ~AutoPlayer();

  // Starts a game and plays it to its end.
  GameResult PlayGame(int number);
  // One line a game: "game 3: won in 5 rounds, trophies 42, coins 0, ghost no".
  static std::string FormatLine(const GameResult& r);

  // The move the bot prefers on this layout, or false when none changes it.
  static bool ChooseMove(const Grid& grid, Move& out);
  // The layout after a move under the board's rules; the merges' levels are added to `mergeScore`.
  static Grid Apply(const Grid& grid, Move move, int& mergeScore);
  // On the link board: the longest chain of equal orthogonal neighbours, first
  // tile first (on equal lengths the higher level); without any pair, a tap on
  // the lowest tile. Empty for an empty board.
  static std::vector<Vector2Int> ChooseChain(const LinkGrid& grid);

 private:
  void Frame();
  // Starts the next game the way a player does; false when no screen offers it.
  bool StartThroughScreens();
  bool Tap(const std::string& path);
  void ReadGrid(Grid& out) const;
  // A frame of a game on the link board: drags a chosen chain through the tiles.
  void LinkFrame();

  GameApp& mApp;
  bool mEnded = false;
  bool mWon = false;
  bool mInFight = false;
  float mFightTime = 0;
  int mGestureStep = 0;  // 0 idle, 1 pressed (release next frame)
  Move mMove = Move::Left;
  Vector2 mLinkRelease;  // where the link drag lifts its finger
  GameResult* mCurrent = nullptr;
};

// Plays `games` games on a booted app, printing a line for each if asked.
std::vector<AutoPlayer::GameResult> PlayGames(GameApp& app, int games, bool print);

}  // namespace sl
