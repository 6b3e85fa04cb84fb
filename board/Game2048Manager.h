// The swipe merge board in the scene: a grid of cells, each empty or holding
// one numbered tile. Its rules (the moves, the spawns, the jam test) are a
// MergeGrid kept in step with the tiles; the board turns the steps of a move
// into the tiles' slides and merges, and every upgrade asks the battle for a
// soldier. After a swipe that moved anything a new tile comes into a random
// empty cell once the last slide has ended. It turns a pointer drag into one
// of its four moves, and keeps its layout in the preference store between
// games and runs.
// A swipe that ends while the previous one still settles is held (the latest
// one only) and carried out as soon as the board is at rest, so quick swipes
// are not lost.
//
// The battle drives it through its board port: Initialize once, StartGame
// when a game begins, CheckSwipe each frame of a countdown, IsGameFail at
// each round's end, and GameFail or GameSuccess at the end of a game. The
// battle starts a round's fight only while both counters are 0 (the board at
// rest); only the board and its tiles change them.
//
// Cells: x is the column counted from the left, y the row counted from the
// bottom; cell (x, y) sits at GridStartPosition + GridDistance * (x, y) in
// Container's local space.
#pragma once

#include <vector>

#include "battle/BoardPort.h"
#include "board/BasicBlock.h"
#include "board/MergeGrid.h"
#include "core/Pooling.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sl {

class Game2048Manager : public Component, public BoardPort {
 public:
  static inline Game2048Manager* Instance = nullptr;

  // Side of the saved layout: it always covers 4 columns by 4 rows.
  static constexpr int kSavedGridSize = 4;
  // Spawned tiles per spawn cycle; the last of each cycle has level 2.
  static constexpr int kSpawnCycle = MergeGrid::kSpawnCycle;

  ~Game2048Manager() override;

  // Template of a tile (scene data).
  Template BlockObj;
  // Parent of all tiles; shown while a game runs (scene data).
  GameObject* Container = nullptr;
  // Columns (x) and rows (y) (scene data).
  Vector2Int GridSize;
  // Local position of the centre of cell (0, 0) (scene data).
  Vector2 GridStartPosition;
  // Distance between the centres of neighbouring cells (scene data).
  float GridDistance = 0;
  // Least squared length of a swipe, in squared screen pixels (scene data).
  float CheckDistance = 0;
  // While true, swipes are ignored.
  bool GamePause = true;
  // Until the first game of the run has restored the saved layout.
  bool FirstOpen = true;
  Pooling<BasicBlock> BasicBlockPool;

  // Tiles of the current swipe whose slide has not ended, and merges whose upgrade has not.
  int MoveCount() const { return mMoveCount; }
  int MergeCount() const { return mMergeCount; }
  // Tests stand in for tiles still on their way.
  void SetCountsForTesting(int nMoves, int nMerges) {
    mMoveCount = nMoves;
    mMergeCount = nMerges;
  }
  // The rules' view of the board: the levels after the latest swipe.
  const MergeGrid& Rules() const { return mGrid; }

  // Once, at start-up: the tile pool and the empty grid.
  void Initialize();
  // A game begins: the board shows and fills its first tiles.
  void StartGame();
  // The saved layout at the first game of the run, then two random tiles.
  void StartSpawnGrid();
  // Up to nCount tiles in random empty cells.
  void RandomSpawnGrid(int nCount);
  // A tile of level nNumber at the (empty) cell rGrid.
  void SpawnGrid(int nNumber, Vector2Int rGrid);

  // The four moves: new layout, tile targets and counters; the tiles act
  // when BlockMove is raised.
  void LeftMove();
  void RightMove();
  void UpMove();
  void DownMove();

  // A slide has ended; the last one of a swipe brings the swipe's new tile.
  void OnMoveEnd();
  // An upgrade has ended.
  void OnMergeEnd();
  // The board is full and no two orthogonal neighbours have one level.
  bool IsGameFail() const;
  // Lost: the board is emptied and the empty layout saved.
  void GameFail();
  // Won: the tiles stay for the next game and the layout is saved.
  void GameSuccess();
  void ExitGame();
  void PauseGame(bool bPause);

  // Local position of the centre of cell rGrid.
  Vector3 GridToPosition(Vector2Int rGrid) const;

  // Per-frame input step during a countdown: a press starts a drag, a
  // release ends the hand hint and evaluates the drag.
  void CheckSwipe();
  // Performs at most one move for the finished drag, and announces it; a
  // drag that ends while the board settles is held instead.
  void CheckMove();
  // Both counters at 0: no slide or upgrade of a swipe is still running.
  bool AtRest() const { return mMoveCount <= 0 && mMergeCount <= 0; }
  // A swipe waits for the board to come to rest.
  bool HasHeldSwipe() const { return mHeldSwipe; }
  // Carries out the held swipe if the board is at rest and not paused; true if it did.
  bool PlayHeldSwipe();
  // Writes the layout into the preference store.
  void SaveGrid();
  // Spawns the tiles of the saved layout.
  void SpawnSaveGrid();
  // Returns every tile to the pool and empties the grid.
  void ClearGrid();

  // The tile in cell rGrid, or nullptr for an empty cell or one outside the grid.
  BasicBlock* GetBlock(Vector2Int rGrid) const;

  // The board port: what the battle asks of the board in play.
  void InitializeBoard() override { Initialize(); }
  void StartBoard() override { StartGame(); }
  void CountDownFrame() override { CheckSwipe(); }
  void PauseBoard(bool bPause, bool bCountDown) override;
  void AllowInput(bool) override {}  // it reads input only in CountDownFrame
  bool ReadyForFight(bool bBattleRuns) override;
  bool IsJammed() const override { return IsGameFail(); }
  void EndBoard(bool bWon) override;
  void LeaveBoard() override { GamePause = true; }
  bool IsLinkBoard() const override { return false; }

  // A merge that sent a soldier, kept for a moment so the picture can show the
  // soldier travelling from its tile (board position) to where it stands (world).
  struct Send {
    Vector3 from;
    Vector3 to;
    int level = 0;
    double time = 0;  // scene time of the merge
  };
  static constexpr float kSendTime = 0.4f;
  void NoteSend(Vector3 rFrom, Vector3 rTo, int nLevel);
  // The sends of the last kSendTime seconds, oldest first.
  const std::vector<Send>& Sends() const { return mSends; }

 protected:
  void Awake() override { Instance = this; }

 private:
  bool InGrid(Vector2Int rGrid) const;
  BasicBlock*& Cell(Vector2Int rGrid) { return mBasicBlockGrid[CellIndex(rGrid)]; }
  size_t CellIndex(Vector2Int rGrid) const {
    return static_cast<size_t>(rGrid.x) * static_cast<size_t>(GridSize.y) + static_cast<size_t>(rGrid.y);
  }
  // The rules' move, then the tiles' targets and the counters from its steps.
  void ApplyMove(MergeGrid::Move eMove);
  // The move of a drag d (screen pixels), announced to the tiles.
  void Move(Vector3 rDrag);

  // The grid, [columns, rows] stored column by column; nullptr is an empty cell.
  std::vector<BasicBlock*> mBasicBlockGrid;
  // The rules, with the levels of the tiles above.
  MergeGrid mGrid;
  // The steps of the latest move, reused from move to move.
  std::vector<MergeGrid::Step> mSteps;
  // Tiles of the current swipe whose slide has not ended; the tiles lower it.
  int mMoveCount = 0;
  // Merges of the current swipe whose upgrade has not ended.
  int mMergeCount = 0;
  bool mMouseDown = false;
  Vector3 mBeginMousePos;
  std::vector<Send> mSends;
  // The drag of a swipe that ended while the board settled.
  bool mHeldSwipe = false;
  Vector3 mHeldDrag;
  // Scratch list of empty cells, reused by every spawn.
  std::vector<Vector2Int> mEmptyGridList;
};

}  // namespace sl
