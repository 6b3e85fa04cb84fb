// The link board: the alternative to the swipe board. The player presses on
// a tile and drags through orthogonally adjacent tiles of the same level to
// form a chain; on release the chain collapses into its last tile, which
// gains one level per extra tile, and a particle flies from it to its
// column's end point, where it asks the battle for a soldier of the new
// level. A tap on a single tile removes it. The tiles above emptied cells
// then fall, and empty cells are refilled with random low tiles. The rules
// themselves are LinkRules and the LinkGrid that holds the tiles.
//
// Dormant unless the player chose it: the battle, through its board port,
// calls Initialize once, StartGame when a game on it begins, PauseGame around
// each countdown, and GameFail, GameSuccess or ExitGame when the game ends. Tiles take pointer
// input only while GameOn, and never while a fall is being computed or runs
// (IsLinkEnable false), so a tile never starts a second fall before its
// first has ended. The battle starts a fight only when IsAtRest.
//
// Cells: x is the column counted from the left, y the row counted from the
// bottom; cell (x, y) sits at GridStartPosition + GridDistance * (x, y) in the
// board's local space, at z = -1.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "battle/BoardPort.h"
#include "core/Pooling.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGrid.h"
#include "linkboard/LinkParticle.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sl {

class LinkGameManager : public Component, public BoardPort {
 public:
  static inline LinkGameManager* Instance = nullptr;

  // Direction from a newly linked tile to the tile linked before it, and the
  // local position or scale of its link bar.
  template <class V>
  using DirectionTable = std::vector<std::pair<Vector2, V>>;

  LinkGameManager();
  ~LinkGameManager() override;

  // Scene data.
  Template LinkBlockPrefab;
  Template LinkParticlePrefab;
  // Invoked after the tile count changes; may be empty.
  std::function<void()> GridBlockCountChange;
  float GridDistance = 0;
  // Seconds of a tile's pop-in, of a fall by any number of rows, and of a particle's flight.
  float BlockSpawnTime = 0;
  float BlockMoveTime = 0;
  float ParticleMoveTime = 0;
  // Columns (x) and rows (y).
  Vector2Int GridSize;
  // Local position of cell (0, 0).
  Vector2 GridStartPosition;
  // Flight target of a merge particle, one per column, local to the board.
  std::vector<Vector3> ParticleEndPos;
  // The board's backdrop, shown while a game runs on it (scene data; may be null).
  GameObject* Background = nullptr;

  // A chain is being dragged.
  bool IsMouseDown = false;
  // The board takes input.
  bool GameOn = false;

  DirectionTable<Vector3> LinkPositionsDict;
  DirectionTable<Vector3> LinkScalesDict;

  int LinkNumber() const { return mLinkNumber; }
  int GridBlockCount() const { return mGridBlockCount; }
  // Stores a different count and invokes GridBlockCountChange.
  void SetGridBlockCount(int nCount);
  // Neither a fall being computed nor one running.
  bool IsLinkEnable() const { return !mIsCheckMove && mMovingBlockCount == 0; }
  // Tiles whose fall has not ended.
  int MovingBlockCount() const { return mMovingBlockCount; }
  // Merge particles still flying toward their soldier.
  int FlyingParticleCount() const;
  // No fall and no flight pending: every soldier the board owes has been asked for.
  bool IsAtRest() const { return IsLinkEnable() && FlyingParticleCount() == 0; }

  // Once: the pools (parented to the board) and the empty grid.
  void Initialize();
  // A game begins: the board fills and takes input.
  void StartGame();
  // True stops pointer handling (a chain being dragged is dropped), false resumes it.
  void PauseGame(bool bPause);
  // Stops and empties the board.
  void ExitGame();
  // The game ended: the board stops and empties.
  void GameFail();
  void GameSuccess();

  // The board port: the board takes input only during a countdown of a running battle, and never jams.
  void InitializeBoard() override { Initialize(); }
  void StartBoard() override { StartGame(); }
  void CountDownFrame() override {}  // its tiles read the pointer themselves
  void PauseBoard(bool bPause, bool bCountDown) override { PauseGame(bPause || !bCountDown); }
  void AllowInput(bool bAllow) override { PauseGame(!bAllow); }
  bool ReadyForFight(bool) override { return IsAtRest(); }
  bool IsJammed() const override { return false; }
  void EndBoard(bool bWon) override {
    if (bWon)
      GameSuccess();
    else
      GameFail();
  }
  void LeaveBoard() override { ExitGame(); }
  bool IsLinkBoard() const override { return true; }

  // Fills every empty cell.
  void SpawnGrid();
  // One new random tile at the (empty) cell rGrid.
  void SpawnLinkBlock(Vector2Int rGrid);
  // A random level: 1, 2, 3, 4 with 399, 300, 200, 100 chances in 999 (LinkRules).
  static int RandomNumber();
  // Releases every tile and empties the grid.
  void ClearGrid();
  // Lets tiles fall into empty cells below them; refills when the falls end.
  void MoveGrid();
  // A tile's fall has ended.
  void OnMoveEnd();

  // The chain: a tile joins it (first tile, or adjacent to the last one).
  void AddLinkBlock(LinkBlock* rBlock);
  // The pointer came back onto a linked tile: back-tracking by one tile.
  void EnterLinkBlock(LinkBlock* rBlock);
  // The press ended: remove a tapped tile, or merge the chain into its last tile.
  void DoLink();

  // Whether a press or drag may change the chain now.
  bool TakesInput() const { return GameOn && IsLinkEnable(); }
  // Local position of cell rGrid.
  Vector3 GridToPosition(Vector2Int rGrid) const;
  // The tile in cell rGrid, or nullptr for an empty cell or one outside the grid.
  LinkBlock* GetBlock(Vector2Int rGrid) const;
  // The chain being dragged, first tile first.
  const std::vector<LinkBlock*>& LinkBlockList() const { return mLinkBlockList; }
  const Pooling<LinkBlock>& LinkBlockPool() const { return mLinkBlockPool; }
  const Pooling<LinkParticle>& LinkParticlePool() const { return mLinkParticlePool; }

  // The entry of a direction table, or nullptr when the step is not one of its four.
  template <class V>
  static const V* Lookup(const DirectionTable<V>& rTable, Vector2 rDirection) {
    for (const auto& [key, value] : rTable)
      if (key == rDirection) return &value;
    return nullptr;
  }

 protected:
  void Awake() override { Instance = this; }

 private:
  // Unlinks every tile of the chain and empties it.
  void CancelLink();
  // Takes a tile out of its cell and back to the pool.
  void RemoveBlock(LinkBlock* rBlock);

  int mMovingBlockCount = 0;
  int mGridBlockCount = 0;
  int mLinkNumber = 0;
  bool mIsCheckMove = false;
  Pooling<LinkBlock> mLinkBlockPool;
  Pooling<LinkParticle> mLinkParticlePool;
  std::vector<LinkBlock*> mLinkBlockList;
  // The tiles in their cells, under the board's fall and refill rules; nullptr is an empty cell.
  LinkGrid<LinkBlock*> mLinkBlockGrid;
};

}  // namespace sl
