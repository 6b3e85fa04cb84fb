/*
 * Runs a swipe merge board as a grid of pointers to pooled tiles. A pointer release becomes a
 * drag, the drag one of four moves, and each move runs MoveLine over its rows or columns. MoveLine
 * rewrites the grid to the final layout at once and gives the tiles their targets; BlockMove,
 * raised afterwards, lets them act. mMoveCount and mMergeCount rise with the new layout and come
 * down through OnMoveEnd and OnMergeEnd, and a swipe that ends in between is held. Initialize has
 * to run before StartGame, because spawning works on the grid it sizes.
 */
#include "board/Game2048Manager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "core/GameEvent.h"
#include "core/ParamPool.h"
#include "core/PlayerPrefManager.h"
#include "core/Utility.h"
#include "model/GameConst.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Scene.h"
#include "platform/Debug.h"
#include "platform/Input.h"

namespace sl {
namespace {

constexpr int kSavedCells = Game2048Manager::kSavedGridSize * Game2048Manager::kSavedGridSize;

// "grid_{column}_{row}", made once: saving writes all sixteen at every game end.
const std::string& GridKey(int nColumn, int nRow) {
  static const std::array<std::string, kSavedCells> keys = [] {
    std::array<std::string, kSavedCells> made;
    for (int i = 0; i < Game2048Manager::kSavedGridSize; ++i)
      for (int j = 0; j < Game2048Manager::kSavedGridSize; ++j)
        made[static_cast<size_t>(i * Game2048Manager::kSavedGridSize + j)] =
            "grid_" + std::to_string(i) + "_" + std::to_string(j);
    return made;
  }();
  // Both arguments must be 0 to 3; nothing checks them here. The index follows the fill order
  // above: column 2, row 3 gives 2 * 4 + 3 = 11, which is "grid_2_3".
  return keys[static_cast<size_t>(nColumn * Game2048Manager::kSavedGridSize + nRow)];
}

// Equal tiles merge, up to the highest level a tile can have.
bool Mergeable(int nA, int nB) { return nA == nB && nA < GameConst::kMaxLevel; }

}  // namespace

Game2048Manager::~Game2048Manager() {
  if (Instance == this) Instance = nullptr;
}

void Game2048Manager::Initialize() {
  BasicBlockPool.createMoreIfNeeded = true;
  BasicBlockPool.Initialize(BlockObj, Container);
  // A negative size would become a huge count in the cast to size_t below, so it is taken as 0.
  const int columns = GridSize.x > 0 ? GridSize.x : 0;
  const int rows = GridSize.y > 0 ? GridSize.y : 0;
  mBasicBlockGrid.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), nullptr);
  // Room for every cell and every tile, so play never grows these lists.
  mEmptyGridList.clear();
  mEmptyGridList.reserve(mBasicBlockGrid.size());
  BasicBlockPool.reserve(mBasicBlockGrid.size() + 1);
}

void Game2048Manager::StartGame() {
  mMoveCount = 0;
  mSpawnCount = 0;
  mMouseDown = false;
  mHeldSwipe = false;
  GamePause = false;
  if (Container) Container->SetActive(true);
  StartSpawnGrid();
}

void Game2048Manager::StartSpawnGrid() {
  // Saved tiles go in first, so the two random ones land in cells that are still empty. They do
  // not advance the spawn cycle.
  if (FirstOpen) {
    SpawnSaveGrid();
    FirstOpen = false;
  }
  RandomSpawnGrid(2);
}

void Game2048Manager::RandomSpawnGrid(int nCount) {
  mEmptyGridList.clear();
  for (int x = 0; x < GridSize.x; ++x)
    for (int y = 0; y < GridSize.y; ++y)
      if (!Cell({x, y})) {
        Vector2Int cell = ParamPool::AllocVector2Int();
        cell.x = x;
        cell.y = y;
        mEmptyGridList.push_back(cell);
      }
  Utility::Shuffle(mEmptyGridList);
  for (int i = 0; i < nCount && i < static_cast<int>(mEmptyGridList.size()); ++i) {
    // The count runs from 1 to 19 and then wraps to 0, so the 20th random tile since StartGame has
    // level 2 and the 19 before it level 1.
    mSpawnCount = mSpawnCount + 1 == kSpawnCycle ? 0 : mSpawnCount + 1;
    SpawnGrid(mSpawnCount == 0 ? 2 : 1, mEmptyGridList[static_cast<size_t>(i)]);
  }
  ParamPool::ReleaseVector2IntList(mEmptyGridList);
}

void Game2048Manager::NoteSend(Vector3 rFrom, Vector3 rTo, int nLevel) {
  const double now = Time::time();
  mSends.erase(std::remove_if(mSends.begin(), mSends.end(), [now](const Send& s) { return now - s.time >= kSendTime; }),
               mSends.end());
  mSends.push_back({rFrom, rTo, nLevel, now});
}

void Game2048Manager::SpawnGrid(int nNumber, Vector2Int rGrid) {
  if (!InGrid(rGrid)) return;
  BasicBlock* block = BasicBlockPool.Collect(nullptr, GridToPosition(rGrid), true);
  if (!block) return;
  block->Initialize(nNumber, rGrid);
  block->PopIn();
  Cell(rGrid) = block;
}

bool Game2048Manager::CanAbsorb(const BasicBlock& rLast, const BasicBlock& rTile) {
  // During a move Number is still the level before the swipe, while TargetNumber is the level
  // after it. A level 1 tile that has absorbed another has target 2, above its Number, so it
  // cannot take in a third one in the same swipe. Target 0 marks a tile that is itself merged
  // away.
  return rLast.TargetNumber != 0 && rLast.TargetNumber <= rLast.Number && Mergeable(rLast.Number, rTile.Number);
}

// Scanning outward from the wall settles each tile before the next one needs a place. With resting
// levels 1 1 1 1, the second tile merges into cell 0, the third slides to cell 1 and the fourth
// merges into it there: two tiles with target 2, three moves and two merges counted.
void Game2048Manager::MoveLine(Vector2Int rWall, Vector2Int rStep, int nLength) {
  // Markers as distances from the wall; -1 is none.
  int free = -1;
  int last = -1;
  auto at = [&](int i) { return Vector2Int{rWall.x + rStep.x * i, rWall.y + rStep.y * i}; };
  for (int i = 0; i < nLength; ++i) {
    const Vector2Int cell = at(i);
    BasicBlock* tile = Cell(cell);
    if (!tile) {
      if (free < 0) free = i;
      continue;
    }
    BasicBlock* settled = last >= 0 ? Cell(at(last)) : nullptr;
    if (settled && CanAbsorb(*settled, *tile)) {
      // Into the cell where the absorbing tile ends the swipe, not where it is shown now.
      settled->TargetNumber += 1;
      tile->TargetNumber = 0;
      tile->TargetGrid = at(last);
      Cell(cell) = nullptr;
      ++mMoveCount;
      ++mMergeCount;
      if (free < 0) free = i;
    } else if (free < 0) {
      last = i;
    } else {
      const Vector2Int to = at(free);
      tile->TargetGrid = to;
      Cell(to) = tile;
      Cell(cell) = nullptr;
      ++mMoveCount;
      // The cells from the old free one up to i are all empty now, so the next free cell is right
      // behind the tile just placed.
      last = free;
      ++free;
    }
  }
}

void Game2048Manager::LeftMove() {
  for (int y = GridSize.y - 1; y >= 0; --y) MoveLine({0, y}, {1, 0}, GridSize.x);
}

void Game2048Manager::RightMove() {
  for (int y = GridSize.y - 1; y >= 0; --y) MoveLine({GridSize.x - 1, y}, {-1, 0}, GridSize.x);
}

void Game2048Manager::UpMove() {
  for (int x = 0; x < GridSize.x; ++x) MoveLine({x, GridSize.y - 1}, {0, -1}, GridSize.y);
}

void Game2048Manager::DownMove() {
  for (int x = 0; x < GridSize.x; ++x) MoveLine({x, 0}, {0, 1}, GridSize.y);
}

void Game2048Manager::OnMoveEnd() {
  mMoveCount -= 1;
  // The grid has held the final layout since MoveLine, so the new tile cannot land in a cell that
  // another tile is still sliding to.
  if (mMoveCount == 0) RandomSpawnGrid(1);
}

void Game2048Manager::OnMergeEnd() { mMergeCount -= 1; }

bool Game2048Manager::IsGameFail() const {
  for (int x = 0; x < GridSize.x; ++x)
    for (int y = 0; y < GridSize.y; ++y) {
      const BasicBlock* tile = GetBlock({x, y});
      if (!tile) return false;
      const Vector2Int neighbours[] = {{x - 1, y}, {x + 1, y}, {x, y + 1}, {x, y - 1}};
      for (const Vector2Int& n : neighbours) {
        if (!InGrid(n)) continue;
        const BasicBlock* other = GetBlock(n);
        // Two neighbours at kMaxLevel do not merge, so such a pair does not save a full board from
        // being jammed.
        if (!other || Mergeable(other->Number, tile->Number)) return false;
      }
    }
  return true;
}

void Game2048Manager::GameFail() {
  GamePause = true;
  mHeldSwipe = false;
  if (Container) Container->SetActive(false);
  // Cleared before saving, so that -1 is stored for every cell.
  ClearGrid();
  SaveGrid();
}

void Game2048Manager::GameSuccess() {
  GamePause = true;
  mHeldSwipe = false;
  if (Container) Container->SetActive(false);
  SaveGrid();
}

void Game2048Manager::ExitGame() {
  GamePause = true;
  mHeldSwipe = false;
}

void Game2048Manager::PauseGame(bool bPause) { GamePause = bPause; }

Vector3 Game2048Manager::GridToPosition(Vector2Int rGrid) const {
  // With a start of (120, 140) and a distance of 160, cell (3, 1) is centred at (600, 300).
  return {GridStartPosition.x + GridDistance * static_cast<float>(rGrid.x),
          GridStartPosition.y + GridDistance * static_cast<float>(rGrid.y), 0};
}

void Game2048Manager::CheckSwipe() {
  if (GamePause) return;
  // Before this frame's release, which may then be held in its turn.
  PlayHeldSwipe();
  if (Input::GetMouseButtonDown(0)) {
    mMouseDown = true;
    mBeginMousePos = Input::mousePosition();
  }
  if (Input::GetMouseButtonUp(0)) {
    Model::Instance().Tutorial().CheckHandHint();
    // CheckMove ignores a release without a press, so mMouseDown may be cleared only after it.
    CheckMove();
    mMouseDown = false;
  }
}

void Game2048Manager::CheckMove() {
  if (!mMouseDown) return;
  const Vector3 d = Input::mousePosition() - mBeginMousePos;
  // Both sides are squared, which saves the root. With a CheckDistance of 2500, a drag of exactly
  // 50 pixels is still too short.
  if (d.sqrMagnitude() <= CheckDistance) return;
  if (!AtRest()) {
    // No move starts while tiles settle; the latest swipe waits for the rest.
    mHeldSwipe = true;
    mHeldDrag = d;
    return;
  }
  Move(d);
}

bool Game2048Manager::PlayHeldSwipe() {
  if (!mHeldSwipe || GamePause || !AtRest()) return false;
  mHeldSwipe = false;
  Move(mHeldDrag);
  return true;
}

void Game2048Manager::Move(Vector3 rDrag) {
  // The longer axis decides, and a tie counts as vertical: a drag of (30, -30) moves down.
  if (std::abs(rDrag.x) > std::abs(rDrag.y)) {
    if (rDrag.x > 0)
      RightMove();
    else
      LeftMove();
  } else {
    if (rDrag.y > 0)
      UpMove();
    else
      DownMove();
  }
  // Raised after the layout is complete, because the tiles act on the targets set by it. It is
  // raised even if no tile could move.
  GameEvent::BlockMove();
}

void Game2048Manager::SaveGrid() {
  for (int i = 0; i < kSavedGridSize; ++i)
    for (int j = 0; j < kSavedGridSize; ++j) {
      const BasicBlock* tile = GetBlock({i, j});
      PlayerPrefManager::Instance().SaveInt(GridKey(i, j), tile ? tile->Number : -1);
    }
}

void Game2048Manager::SpawnSaveGrid() {
  for (int i = 0; i < kSavedGridSize; ++i)
    for (int j = 0; j < kSavedGridSize; ++j) {
      const std::string& key = GridKey(i, j);
      const int value = PlayerPrefManager::Instance().GetInt(key, -1);
      if (value == -1) continue;
      // The store is a file on the device: a level no tile can have (0 would
      // read as a tile that merged away) leaves its cell empty.
      if (value < 1 || value > GameConst::kMaxLevel) {
        Debug::Log("saved board cell " + key + " holds " + std::to_string(value) +
                   ", not a tile level; the cell stays empty");
        continue;
      }
      SpawnGrid(value, {i, j});
    }
}

void Game2048Manager::ClearGrid() {
  BasicBlockPool.ReleaseAll();
  // The cells hold plain pointers, which must not go on naming tiles that are back in the pool.
  for (BasicBlock*& cell : mBasicBlockGrid) cell = nullptr;
}

BasicBlock* Game2048Manager::GetBlock(Vector2Int rGrid) const {
  return InGrid(rGrid) ? mBasicBlockGrid[CellIndex(rGrid)] : nullptr;
}

bool Game2048Manager::InGrid(Vector2Int rGrid) const {
  // The sign checks come first because CellIndex casts to unsigned. The size check also rejects
  // every cell before Initialize, while the grid is empty but GridSize may already be set.
  return rGrid.x >= 0 && rGrid.y >= 0 && rGrid.x < GridSize.x && rGrid.y < GridSize.y &&
         CellIndex(rGrid) < mBasicBlockGrid.size();
}

}  // namespace sl
