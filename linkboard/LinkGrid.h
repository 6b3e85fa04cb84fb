// The link board's rules with nothing of the scene in it: which tile may
// join a chain, the level a chain makes, the fall of tiles into the empty
// cells below them, the refill of empty cells and the random level of a new
// tile. The grid holds any cell value whose default is an empty cell: the
// board keeps its tiles in one (LinkGrid<LinkBlock*>), the bot and the tests
// plain levels (LinkGrid<int>, 0 empty).
//
// Cells: x is the column counted from the left, y the row counted from the bottom.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Math.h"

namespace sl {

// The rules that hold for any cell value.
struct LinkRules {
  // A chain goes from tile to tile through orthogonal neighbours.
  static bool Adjacent(Vector2Int rA, Vector2Int rB) { return std::abs(rA.x - rB.x) + std::abs(rA.y - rB.y) == 1; }
  // The level a chain of nLength tiles of level nLevel leaves in its last tile:
  // one more per extra tile, up to the highest level.
  static int ChainLevel(int nLevel, int nLength);
  // A new tile's level: 1, 2, 3, 4 with 399, 300, 200, 100 chances in 999, from the global generator.
  static int RandomNumber();
};

template <class Cell>
class LinkGrid {
 public:
  // Empties the grid and gives it that many columns (x) and rows (y); negative counts read as 0.
  void Resize(Vector2Int rSize) {
    mSize = {std::max(rSize.x, 0), std::max(rSize.y, 0)};
    mCells.assign(static_cast<size_t>(mSize.x) * static_cast<size_t>(mSize.y), Cell{});
    mLowestEmpty.assign(static_cast<size_t>(mSize.x), -1);
  }
  Vector2Int Size() const { return mSize; }
  bool InGrid(Vector2Int rCell) const {
    return rCell.x >= 0 && rCell.y >= 0 && rCell.x < mSize.x && rCell.y < mSize.y;
  }
  // The cell's value; the empty value outside the grid.
  Cell Get(Vector2Int rCell) const { return InGrid(rCell) ? mCells[Index(rCell)] : Cell{}; }
  // Sets a cell of the grid; cells outside are ignored.
  void Set(Vector2Int rCell, Cell rValue) {
    if (InGrid(rCell)) mCells[Index(rCell)] = rValue;
  }
  // Every cell, column by column from the left, each column from the bottom.
  const std::vector<Cell>& Cells() const { return mCells; }
  std::vector<Cell>& Cells() { return mCells; }

  // Lets every tile fall straight down into the empty cells below it. Row by
  // row from the bottom, each row from the left, a tile above an empty cell
  // moves in the grid at once to the lowest empty cell of its column, and
  // fell(value, from, to) is told. Returns how many fell.
  template <class Fell>
  int Fall(Fell&& fell) {
    int falls = 0;
    std::fill(mLowestEmpty.begin(), mLowestEmpty.end(), -1);
    for (int y = 0; y < mSize.y; ++y)
      for (int x = 0; x < mSize.x; ++x) {
        int& lowest = mLowestEmpty[static_cast<size_t>(x)];
        const Cell value = mCells[Index({x, y})];
        if (value == Cell{}) {
          if (lowest < 0) lowest = y;
          continue;
        }
        if (lowest < 0) continue;
        const Vector2Int target{x, lowest};
        ++falls;
        mCells[Index(target)] = value;
        mCells[Index({x, y})] = Cell{};
        fell(value, Vector2Int{x, y}, target);
        lowest += 1;
      }
    return falls;
  }

  // Calls fill(cell) for every cell still empty when its turn comes, column
  // by column from the left, each column from the bottom.
  template <class Fill>
  void Refill(Fill&& fill) {
    for (int x = 0; x < mSize.x; ++x)
      for (int y = 0; y < mSize.y; ++y)
        if (mCells[Index({x, y})] == Cell{}) fill(Vector2Int{x, y});
  }

 private:
  size_t Index(Vector2Int rCell) const {
    return static_cast<size_t>(rCell.x) * static_cast<size_t>(mSize.y) + static_cast<size_t>(rCell.y);
  }

  Vector2Int mSize;
  // [columns, rows] stored column by column.
  std::vector<Cell> mCells;
  // Per column, the lowest empty row found by the running fall scan (-1: none).
  std::vector<int> mLowestEmpty;
};

}  // namespace sl
