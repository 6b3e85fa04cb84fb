/*
 * Works out moves and the jam test on a plain array of levels. Slide splits a move into lines and
 * hands each to SlideLine, which rewrites the levels in place and appends the steps a caller needs
 * to replay the move. Mergeable is the one merge rule for both SlideLine and IsJammed, so a board
 * is not called jammed while a merge is possible.
 */
#include "board/MergeGrid.h"

#include <algorithm>

#include "model/GameConst.h"

namespace sl {

void MergeGrid::Resize(Vector2Int rSize) {
  mSize = {std::max(rSize.x, 0), std::max(rSize.y, 0)};
  mLevels.assign(static_cast<size_t>(mSize.x) * static_cast<size_t>(mSize.y), 0);
}

void MergeGrid::Clear() { std::fill(mLevels.begin(), mLevels.end(), 0); }

// A merge produces level + 1, so two tiles of the highest level stay apart.
bool MergeGrid::Mergeable(int nA, int nB) { return nA == nB && nA < GameConst::kMaxLevel; }

void MergeGrid::SlideLine(Vector2Int rWall, Vector2Int rStep, int nLength, std::vector<Step>& rSteps) {
  // Markers as distances from the wall; -1 is none. The tile at `last` may
  // take in one tile of its level, unless it already has in this move.
  int free = -1;
  int last = -1;
  bool lastFull = false;
  auto at = [&](int i) { return Vector2Int{rWall.x + rStep.x * i, rWall.y + rStep.y * i}; };
  for (int i = 0; i < nLength; ++i) {
    const Vector2Int cell = at(i);
    const int level = Level(cell);
    if (level == 0) {
      if (free < 0) free = i;
      continue;
    }
    // lastFull stops chain merges: 1 1 2 0 becomes 2 2 0 0, not 3 0 0 0.
    if (last >= 0 && !lastFull && Mergeable(Level(at(last)), level)) {
      // Into the cell where the absorbing tile ends the move.
      SetLevel(at(last), level + 1);
      SetLevel(cell, 0);
      lastFull = true;
      rSteps.push_back({cell, at(last), true});
      // Without an earlier gap, the cell just vacated is the first free one.
      if (free < 0) free = i;
    } else if (free < 0) {
      last = i;
      lastFull = false;
    } else {
      const Vector2Int to = at(free);
      SetLevel(to, level);
      SetLevel(cell, 0);
      rSteps.push_back({cell, to, false});
      last = free;
      lastFull = false;
      // Once set, free is the cell right after last, so tiles pack without gaps.
      ++free;
    }
  }
}

void MergeGrid::Slide(Move eMove, std::vector<Step>& rSteps) {
  rSteps.clear();
  switch (eMove) {
    case Move::Left:
      for (int y = mSize.y - 1; y >= 0; --y) SlideLine({0, y}, {1, 0}, mSize.x, rSteps);
      break;
    case Move::Right:
      for (int y = mSize.y - 1; y >= 0; --y) SlideLine({mSize.x - 1, y}, {-1, 0}, mSize.x, rSteps);
      break;
    case Move::Up:
      for (int x = 0; x < mSize.x; ++x) SlideLine({x, mSize.y - 1}, {0, -1}, mSize.y, rSteps);
      break;
    case Move::Down:
      for (int x = 0; x < mSize.x; ++x) SlideLine({x, 0}, {0, 1}, mSize.y, rSteps);
      break;
  }
}

bool MergeGrid::IsJammed() const {
  for (int x = 0; x < mSize.x; ++x)
    for (int y = 0; y < mSize.y; ++y) {
      const int level = Level({x, y});
      if (level == 0) return false;
      const Vector2Int neighbours[] = {{x - 1, y}, {x + 1, y}, {x, y + 1}, {x, y - 1}};
      for (const Vector2Int& n : neighbours) {
        if (!InGrid(n)) continue;
        const int other = Level(n);
        // An empty neighbour ends the search before the scan reaches it. Equal neighbours of the
        // highest level do not count as a way out.
        if (other == 0 || Mergeable(other, level)) return false;
      }
    }
  return true;
}

}  // namespace sl
