// The bot: plays whole games through the real input path. During a round's
// countdown it waits for the board to rest, picks a swipe and performs it
// as pointer gestures that the board reads like a player's; it starts games
// with the screens' own buttons (tutorial, play, continue) and closes the
// interstitials that follow them. It plays at a pace: as fast as the board
// allows, or at a person's speed. Used by --autoplay and the balance report.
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
    float seconds = 0;                 // game time from the start to the end
    std::vector<float> fightSeconds;   // one entry per fight that began
  };

  // A quick finger on the link board: about a dozen tiles a second.
  static constexpr float kQuickDragTileSeconds = 0.08f;
  // How fast the bot plays. The fast bot moves whenever the board rests; a
  // person moves about once a second, reads the screen for the first seconds
  // of their first game, and takes a moment to find an ad's close button.
  struct Pace {
    float moveSeconds = 0;     // least time from one gesture to the next
    float readingSeconds = 0;  // no gesture in the first seconds of the bot's first game
    float adSeconds = 0;       // an interstitial stays this long before it is closed
    float dragTileSeconds = kQuickDragTileSeconds;  // a link drag's finger, from one tile to the next
    static Pace Fast() { return {}; }
    static Pace Human() { return {1.0f, 10.0f, 1.0f, 0.15f}; }
  };

  // Moves on the board, as the swipe gesture names them.
  enum class Move { Left, Right, Up, Down };
  using Grid = std::array<std::array<int, 4>, 4>;  // [x][y] levels, 0 empty
  // A link board layout, [x][y] levels, 0 empty.
  using LinkGrid = std::vector<std::vector<int>>;

  explicit AutoPlayer(GameApp& app, Pace pace = Pace::Fast());
  ~AutoPlayer();

  // Starts a game and plays it to its end.
  GameResult PlayGame(int number);
  // One line a game: "game 3: won in 5 rounds, trophies 42, coins 0, ghost no".
  static std::string FormatLine(const GameResult& r);

  // The move the bot prefers on this layout, or false when none changes it.
  static bool ChooseMove(const Grid& grid, Move& out);
  // The layout after a move under the board's rules; the merges' levels are added to `mergeScore`.
  static Grid Apply(const Grid& grid, Move move, int& mergeScore);
  // On the link board: the chain of equal orthogonal neighbours, first tile
  // first, that makes the highest tile (level + length - 1), ending beside
  // tiles of that new level where it can; without any pair, a tap on the
  // lowest tile. Empty for an empty board.
  static std::vector<Vector2Int> ChooseChain(const LinkGrid& grid);

 private:
  void Frame();
  // Whether a full-screen interstitial is up; closes it once it has stood for the pace's time.
  bool HandleInterstitial();
  // Whether the pace lets a new gesture start now.
  bool MayMove() const;
  void LiftFinger();
  // Starts the next game the way a player does; false when no screen offers it.
  bool StartThroughScreens();
  bool Tap(const std::string& path);
  void ReadGrid(Grid& out) const;
  // A frame of a game on the link board: drags a chosen chain through the tiles.
  void LinkFrame();

  GameApp& mApp;
  Pace mPace;
  int mGamesStarted = 0;
  float mGameSeconds = 0;     // game time of the running game
  float mSinceGesture = 0;    // since the last gesture began
  float mAdSeconds = 0;       // how long the interstitial on screen has stood
  bool mEnded = false;
  bool mWon = false;
  bool mInFight = false;
  float mFightTime = 0;
  int mGestureStep = 0;  // 0 idle, 1 a finger on the screen
  float mSinceTick = 0;  // since the countdown last ticked
  Move mMove = Move::Left;
  Vector2 mRelease;      // where the finger lifts
  std::vector<Vector2> mDragPoints;  // a link drag's tiles, and the next one to move to
  size_t mDragNext = 0;
  float mDragSeconds = 0;
  GameResult* mCurrent = nullptr;
};

// Plays `games` games on a booted app, printing a line for each if asked.
std::vector<AutoPlayer::GameResult> PlayGames(GameApp& app, int games, bool print,
                                              AutoPlayer::Pace pace = AutoPlayer::Pace::Fast());

}  // namespace sl
