// The swipe board's rules on plain levels, with nothing of the scene in it:
// the four moves (slide and merge, up to the highest level), the spawn of new
// tiles in random empty cells with its 20-step level cycle, and the jam test.
// The board component keeps one in step with its tiles and turns the steps of
// a move into slides and merges on screen; the bot and the tests use it as is.
//
// Cells: x is the column counted from the left, y the row counted from the
// bottom; level 0 is an empty cell. A move starts from a board at rest.
#pragma once

#include <vector>

#include "core/ParamPool.h"
#include "core/Utility.h"
#include "platform/Math.h"

namespace sl {

class MergeGrid {
 public:
  // Spawned tiles per spawn cycle; the last of each cycle has level 2.
  static constexpr int kSpawnCycle = 20;

  enum class Move { Left, Right, Up, Down };

  // One tile that goes in a move: from its cell to `to`, where it either
  // settles or (merge) vanishes into the tile that ends the move there.
  struct Step {
    Vector2Int from;
    Vector2Int to;
    bool merge = false;
  };

  MergeGrid() = default;
  explicit MergeGrid(Vector2Int rSize) { Resize(rSize); }

  // Empties the grid and gives it that many columns (x) and rows (y); negative counts read as 0.
  void Resize(Vector2Int rSize);
  Vector2Int Size() const { return mSize; }
  bool InGrid(Vector2Int rCell) const {
    return rCell.x >= 0 && rCell.y >= 0 && rCell.x < mSize.x && rCell.y < mSize.y;
  }
  // The level in a cell; 0 for an empty cell or one outside the grid.
  int Level(Vector2Int rCell) const { return InGrid(rCell) ? mLevels[Index(rCell)] : 0; }
  // Puts a level (0 empties) into a cell of the grid; cells outside are ignored.
  void SetLevel(Vector2Int rCell, int nLevel) {
    if (InGrid(rCell)) mLevels[Index(rCell)] = nLevel;
  }
  void Clear();

  // Equal tiles merge, up to the highest level a tile can have.
  static bool Mergeable(int nA, int nB);

  // Carries out a move: every line along the move's axis is pushed toward
  // its wall, and the pair nearest the wall merges first, each tile at most
  // once. `rSteps` receives the tiles that go, line by line (rows from the
  // top for left and right, columns from the left for up and down), each
  // line from its wall outward; it is emptied first.
  void Slide(Move eMove, std::vector<Step>& rSteps);

  // Full, and no two orthogonal neighbours can merge. A grid without cells counts as jammed.
  bool IsJammed() const;

  // A game begins: the spawn cycle starts again.
  void RestartSpawnCycle() { mSpawnCount = 0; }
  // Position in the spawn cycle, 0 .. kSpawnCycle - 1.
  int SpawnCount() const { return mSpawnCount; }

  // Chooses up to nCount random empty cells (shuffled with the global
  // generator) and calls place(cell, level) for each, level 2 for the last
  // tile of each spawn cycle and 1 otherwise. The grid itself is not
  // changed: the owner places the tile, and its level with SetLevel.
  // `rScratch` is the list of empty cells, reused from spawn to spawn; its
  // values come from and go back to ParamPool.
  template <class Place>
  void RandomSpawn(int nCount, std::vector<Vector2Int>& rScratch, Place&& place) {
    rScratch.clear();
    for (int x = 0; x < mSize.x; ++x)
      for (int y = 0; y < mSize.y; ++y)
        if (Level({x, y}) == 0) {
          Vector2Int cell = ParamPool::AllocVector2Int();
          cell.x = x;
          cell.y = y;
          rScratch.push_back(cell);
        }
    Utility::Shuffle(rScratch);
    for (int i = 0; i < nCount && i < static_cast<int>(rScratch.size()); ++i) {
      mSpawnCount = mSpawnCount + 1 == kSpawnCycle ? 0 : mSpawnCount + 1;
      place(rScratch[static_cast<size_t>(i)], mSpawnCount == 0 ? 2 : 1);
    }
    ParamPool::ReleaseVector2IntList(rScratch);
  }

 private:
  size_t Index(Vector2Int rCell) const {
    return static_cast<size_t>(rCell.x) * static_cast<size_t>(mSize.y) + static_cast<size_t>(rCell.y);
  }
  // One line of a move, scanned from its wall cell outward by rStep.
  void SlideLine(Vector2Int rWall, Vector2Int rStep, int nLength, std::vector<Step>& rSteps);

  Vector2Int mSize;
  // [columns, rows] stored column by column.
  std::vector<int> mLevels;
  int mSpawnCount = 0;
};

}  // namespace sl
