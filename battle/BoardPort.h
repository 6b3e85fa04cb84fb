// What the battle asks of the board a game is played on. Each board
// implements it; whoever builds the scene hands the boards to the battle
// (BattleGameManager::SetBoards), so the battle never names a board.
//
// The battle calls, in a game's order: InitializeBoard once at start-up,
// StartBoard 0.1 s after a game starts, CountDownFrame each frame of a
// round's countdown while the battle runs, AllowInput as a countdown ends or
// begins and around a suspension, PauseBoard when the battle is paused or
// resumed, ReadyForFight each frame while a round's fight waits, IsJammed at
// each round's end, and EndBoard or LeaveBoard when the game ends.
#pragma once

namespace sl {

class BoardPort {
 public:
  virtual ~BoardPort() = default;

  virtual void InitializeBoard() = 0;
  // A game begins on this board.
  virtual void StartBoard() = 0;
  // A frame of a round's countdown while the battle runs: the board may read the player's input.
  virtual void CountDownFrame() = 0;
  // The battle was paused or resumed; bCountDown: a round's countdown runs.
  virtual void PauseBoard(bool bPause, bool bCountDown) = 0;
  // Whether the player's gestures may change the board from now on: only
  // during a countdown of a battle that is neither paused nor suspended.
  virtual void AllowInput(bool bAllow) = 0;
  // The board is at rest and owes no soldier, so the round's fight may start.
  // bBattleRuns: the battle is not paused, so input the board held back may
  // still be carried out first (the fight then waits for it).
  virtual bool ReadyForFight(bool bBattleRuns) = 0;
  // No move is left on the board: the game is lost at the round's end.
  virtual bool IsJammed() const = 0;
  // The game ended, won or lost.
  virtual void EndBoard(bool bWon) = 0;
  // The game was left without an end.
  virtual void LeaveBoard() = 0;
  // The link board (for the screens and tools that tell the two apart).
  virtual bool IsLinkBoard() const = 0;
};

}  // namespace sl
