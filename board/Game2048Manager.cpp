/*
 * Turns pointer drags into moves of the numbered tiles and keeps the layout between games. A
 * finished drag runs from CheckSwipe through CheckMove to Move, or waits as the held swipe until
 * both counters are down. ApplyMove lets mGrid work out the steps, copies them onto the tiles and
 * raises the counters; BlockMove is then announced, and OnMoveEnd and OnMergeEnd lower them again.
 * mBasicBlockGrid (tiles) and mGrid (levels) describe the same cells, so a change to one needs the
 * matching change to the other. Initialize must come before StartGame, because it sizes both.
 */
#include "board/Game2048Manager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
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
  // Column by column: "grid_1_2" is entry 1 * 4 + 2 = 6.
  return keys[static_cast<size_t>(nColumn * Game2048Manager::kSavedGridSize + nRow)];
}

}  // namespace

Game2048Manager::~Game2048Manager() {
  // A board created later may have taken over Instance in Awake; its pointer must survive this
  // destructor.
  if (Instance == this) Instance = nullptr;
}

void Game2048Manager::Initialize() {
  BasicBlockPool.createMoreIfNeeded = true;
  BasicBlockPool.Initialize(BlockObj, Container);
  // A negative count would turn into a huge number in the size_t cast below, so it becomes 0.
  const int columns = GridSize.x > 0 ? GridSize.x : 0;
  const int rows = GridSize.y > 0 ? GridSize.y : 0;
  mBasicBlockGrid.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), nullptr);
  mGrid.Resize({columns, rows});
  // Room for every cell and every tile, so play never grows these lists.
  mEmptyGridList.clear();
  mEmptyGridList.reserve(mBasicBlockGrid.size());
  mSteps.clear();
  mSteps.reserve(mBasicBlockGrid.size());
  BasicBlockPool.reserve(mBasicBlockGrid.size() + 1);
}

void Game2048Manager::StartGame() {
  mMoveCount = 0;
  mGrid.RestartSpawnCycle();
  // Forgets a press or held swipe from before the start, so an old drag cannot move the new game's
  // tiles.
  mMouseDown = false;
  mHeldSwipe = false;
  GamePause = false;
  if (Container) Container->SetActive(true);
  StartSpawnGrid();
}

void Game2048Manager::StartSpawnGrid() {
  // Later games find the previous game's tiles still in place or already cleared; restoring again
  // would put second tiles into occupied cells.
  if (FirstOpen) {
    SpawnSaveGrid();
    FirstOpen = false;
  }
  RandomSpawnGrid(2);
}

void Game2048Manager::RandomSpawnGrid(int nCount) {
  // RandomSpawn only picks cells and levels; SpawnGrid writes both grids.
  mGrid.RandomSpawn(nCount, mEmptyGridList, [this](Vector2Int rCell, int nLevel) { SpawnGrid(nLevel, rCell); });
}

void Game2048Manager::NoteSend(Vector3 rFrom, Vector3 rTo, int nLevel) {
  const double now = Time::time();
  // Expired entries are dropped when a new one arrives: a send noted at 10.0 s survives a call at
  // 10.3 s but not one at 10.5 s.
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
  // Both grids are written only once a tile is in hand, so a failed Collect leaves the cell empty
  // in each.
  Cell(rGrid) = block;
  mGrid.SetLevel(rGrid, nNumber);
}

void Game2048Manager::ApplyMove(MergeGrid::Move eMove) {
  // mGrid holds the final levels from here on, while the tiles still have to slide there. For a
  // row 0 1 1 0 moved left, the steps are 1 to 0 (slide) and 2 to 0 (merge): mMoveCount rises by
  // 2, mMergeCount by 1, the first tile's TargetNumber by 1, and the second tile's becomes 0.
  mGrid.Slide(eMove, mSteps);
  // The steps come in the order of the scan, so each tile is still in the cell the step names.
  for (const MergeGrid::Step& step : mSteps) {
    BasicBlock* tile = Cell(step.from);
    Cell(step.from) = nullptr;
    if (!tile) continue;
    tile->TargetGrid = step.to;
    // Merging tiles slide too, so they count here as well as in mMergeCount.
    ++mMoveCount;
    if (step.merge) {
      // The absorbing tile ends the swipe there already.
      if (BasicBlock* settled = Cell(step.to)) settled->TargetNumber += 1;
      tile->TargetNumber = 0;
      ++mMergeCount;
    } else {
      Cell(step.to) = tile;
    }
  }
}

void Game2048Manager::LeftMove() { ApplyMove(MergeGrid::Move::Left); }
void Game2048Manager::RightMove() { ApplyMove(MergeGrid::Move::Right); }
void Game2048Manager::UpMove() { ApplyMove(MergeGrid::Move::Up); }
void Game2048Manager::DownMove() { ApplyMove(MergeGrid::Move::Down); }

void Game2048Manager::OnMoveEnd() {
  mMoveCount -= 1;
  // Reached once per swipe that moved something, since merging tiles are counted too. Upgrades may
  // still be running at this point.
  if (mMoveCount == 0) RandomSpawnGrid(1);
}

void Game2048Manager::OnMergeEnd() { mMergeCount -= 1; }

bool Game2048Manager::IsGameFail() const { return mGrid.IsJammed(); }

void Game2048Manager::GameFail() {
  GamePause = true;
  mHeldSwipe = false;
  if (Container) Container->SetActive(false);
  // Clearing must precede saving: SaveGrid then finds no tiles and stores -1 everywhere, so the
  // lost layout is not restored in the next run.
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

void Game2048Manager::PauseBoard(bool bPause, bool) { GamePause = bPause; }

// Asking can itself start a move: with both counters at 0 and the battle running, a held swipe is
// played and the answer is false, so the caller has to ask again. While paused, the swipe stays
// held and does not delay the fight.
bool Game2048Manager::ReadyForFight(bool bBattleRuns) {
  // A swipe made in the countdown's last moments is still carried out; the fight waits for it.
  return mMoveCount == 0 && mMergeCount == 0 && !(bBattleRuns && PlayHeldSwipe());
}

void Game2048Manager::EndBoard(bool bWon) {
  if (bWon)
    GameSuccess();
  else
    GameFail();
}

Vector3 Game2048Manager::GridToPosition(Vector2Int rGrid) const {
  // With a start of (120, 140) and a distance of 160, cell (2, 1) is centred at (440, 300).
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
    CheckMove();
    mMouseDown = false;
  }
}

void Game2048Manager::CheckMove() {
  // A release whose press was not seen here, for example one made during a pause, is no swipe.
  if (!mMouseDown) return;
  const Vector3 d = Input::mousePosition() - mBeginMousePos;
  // Both sides are squared, and the limit itself is too short: with CheckDistance 2500, a drag of
  // (30, 40) does nothing.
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
  // A refusal keeps the swipe held for a later call.
  if (!mHeldSwipe || GamePause || !AtRest()) return false;
  mHeldSwipe = false;
  Move(mHeldDrag);
  return true;
}

void Game2048Manager::Move(Vector3 rDrag) {
  // An exact diagonal counts as vertical: (50, 50) moves up.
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
  // Raised after the targets and counters are set, because the tiles act on them; it is raised
  // even if no tile moved.
  GameEvent::BlockMove();
}

void Game2048Manager::SaveGrid() {
  for (int i = 0; i < kSavedGridSize; ++i)
    for (int j = 0; j < kSavedGridSize; ++j) {
      const BasicBlock* tile = GetBlock({i, j});
      // -1 marks an empty cell, and also one outside a grid smaller than 4 by 4. SpawnSaveGrid
      // uses it as the default, so a missing key reads as empty too.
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
  // Released tiles can be handed out again, so the cell pointers and levels must go in the same
  // step.
  BasicBlockPool.ReleaseAll();
  for (BasicBlock*& cell : mBasicBlockGrid) cell = nullptr;
  mGrid.Clear();
}

BasicBlock* Game2048Manager::GetBlock(Vector2Int rGrid) const {
  return InGrid(rGrid) ? mBasicBlockGrid[CellIndex(rGrid)] : nullptr;
}

bool Game2048Manager::InGrid(Vector2Int rGrid) const {
  // The sign tests come first because CellIndex casts to unsigned. The size test also rejects
  // every cell before Initialize, when the vector is still empty.
  return rGrid.x >= 0 && rGrid.y >= 0 && rGrid.x < GridSize.x && rGrid.y < GridSize.y &&
         CellIndex(rGrid) < mBasicBlockGrid.size();
}

}  // namespace sl
