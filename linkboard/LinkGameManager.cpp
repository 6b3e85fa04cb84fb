/*
 * Turns chains of tiles into merges and keeps the board full. AddLinkBlock and EnterLinkBlock
 * lengthen and shorten the chain in mLinkBlockList; DoLink spends it and calls MoveGrid, and once
 * the last fall reports to OnMoveEnd, SpawnGrid refills the gaps. mMovingBlockCount and
 * mIsCheckMove tie these steps together: while either is set, no tile can join a chain. Initialize
 * has to run before StartGame, since it sizes the grid and sets up the pools.
 */
#include "linkboard/LinkGameManager.h"

#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Audio.h"

namespace sl {

// Each key points back to the previous tile. Linking (2, 3) after (1, 3) gives (-1, 0): the bar
// sits 0.9 units to the left and is stretched to 3.6 along x.
LinkGameManager::LinkGameManager()
    : LinkPositionsDict{{{-1, 0}, {-0.9f, 0, 0}}, {{1, 0}, {0.9f, 0, 0}}, {{0, 1}, {0, 0.9f, 0}}, {{0, -1}, {0, -0.9f, 0}}},
      LinkScalesDict{{{-1, 0}, {3.6f, 1.8f, 1}}, {{1, 0}, {3.6f, 1.8f, 1}}, {{0, 1}, {1.8f, 3.6f, 1}}, {{0, -1}, {1.8f, 3.6f, 1}}} {}

LinkGameManager::~LinkGameManager() {
  // Another board may have taken over Instance in its Awake; destroying this one must not clear
  // that pointer.
  if (Instance == this) Instance = nullptr;
}

void LinkGameManager::SetGridBlockCount(int nCount) {
  if (nCount == mGridBlockCount) return;
  mGridBlockCount = nCount;
  if (GridBlockCountChange) GridBlockCountChange();
}

int LinkGameManager::FlyingParticleCount() const {
  int count = 0;
  for (const LinkParticle* particle : mLinkParticlePool)
    if (particle && particle->isUsing()) ++count;
  return count;
}

void LinkGameManager::Initialize() {
  mLinkBlockPool.createMoreIfNeeded = true;
  mLinkBlockPool.Initialize(LinkBlockPrefab, &gameObject());
  mLinkParticlePool.createMoreIfNeeded = true;
  mLinkParticlePool.Initialize(LinkParticlePrefab, &gameObject());
  const int columns = GridSize.x > 0 ? GridSize.x : 0;
  const int rows = GridSize.y > 0 ? GridSize.y : 0;
  mLinkBlockGrid.Resize({columns, rows});
  mLinkBlockList.clear();
  mLinkBlockList.reserve(mLinkBlockGrid.Cells().size());
  mLinkBlockPool.reserve(mLinkBlockGrid.Cells().size() + 1);
  if (Background) Background->SetActive(false);
}

void LinkGameManager::StartGame() {
  // Reset before SpawnGrid, which adds only the tiles it places to the count.
  SetGridBlockCount(0);
  CancelLink();
  mLinkNumber = 0;
  IsMouseDown = false;
  GameOn = true;
  if (Background) Background->SetActive(true);
  SpawnGrid();
  Model::Instance().Tutorial().CheckLinkTutorial();
}

void LinkGameManager::PauseGame(bool bPause) {
  GameOn = !bPause;
  // A chain held when the board stops would stay marked and resolve in a later round.
  if (bPause) CancelLink();
}

void LinkGameManager::ExitGame() {
  // Unlinks before ClearGrid releases the tiles, so the chain never points at tiles already back
  // in the pool.
  CancelLink();
  GameOn = false;
  ClearGrid();
  if (Background) Background->SetActive(false);
}

void LinkGameManager::GameFail() {
  // Listeners hear of the zero while the tiles still stand; the same call inside ClearGrid then
  // finds nothing changed and stays silent.
  SetGridBlockCount(0);
  CancelLink();
  GameOn = false;
  ClearGrid();
  if (Background) Background->SetActive(false);
}

void LinkGameManager::GameSuccess() { GameFail(); }

void LinkGameManager::SpawnGrid() {
  int placed = 0;
  mLinkBlockGrid.Refill([this, &placed](Vector2Int rCell) {
    SpawnLinkBlock(rCell);
    // Rereads the cell because SpawnLinkBlock may leave it empty when the pool yields no tile.
    // Counting here also means one callback per refill: an empty 5 by 5 board goes from 0 to 25 in
    // a single step.
    if (mLinkBlockGrid.Get(rCell)) ++placed;
  });
  if (placed > 0) SetGridBlockCount(mGridBlockCount + placed);
}

void LinkGameManager::SpawnLinkBlock(Vector2Int rGrid) {
  if (!mLinkBlockGrid.InGrid(rGrid) || mLinkBlockGrid.Get(rGrid)) return;
  LinkBlock* block = mLinkBlockPool.Collect(nullptr, GridToPosition(rGrid), true);
  if (!block) return;
  const int number = RandomNumber();
  // An ID of -1 marks a tile that has not been given one yet; it takes the pool's current size.
  // EnterLinkBlock tells tiles apart by ID.
  if (block->ID() == -1)
    block->Initialize(static_cast<int>(mLinkBlockPool.size()), number, rGrid);
  else
    block->Initialize(number, rGrid);
  mLinkBlockGrid.Set(rGrid, block);
}

int LinkGameManager::RandomNumber() { return LinkRules::RandomNumber(); }

void LinkGameManager::ClearGrid() {
  for (LinkBlock*& cell : mLinkBlockGrid.Cells()) {
    if (cell) mLinkBlockPool.Release(cell);
    cell = nullptr;
  }
  // Released tiles no longer fall, so no fall is left to end.
  mMovingBlockCount = 0;
  mIsCheckMove = false;
  SetGridBlockCount(0);
}

void LinkGameManager::MoveGrid() {
  if (!GameOn) return;
  mIsCheckMove = true;
  mLinkBlockGrid.Fall([this](LinkBlock* rBlock, Vector2Int, Vector2Int rTarget) {
    // Counted before DoMove, so the matching OnMoveEnd finds its own fall in the count.
    mMovingBlockCount += 1;
    rBlock->DoMove(rTarget);
  });
  mIsCheckMove = false;
  // Without a fall no OnMoveEnd will come, for example after tapping the top tile of a column, so
  // the refill has to start here.
  if (mMovingBlockCount == 0) SpawnGrid();
}

void LinkGameManager::OnMoveEnd() {
  mMovingBlockCount -= 1;
  // Of three falling tiles only the third end, taking the count from 1 to 0, refills.
  if (mMovingBlockCount == 0) SpawnGrid();
}

void LinkGameManager::AddLinkBlock(LinkBlock* rBlock) {
  if (!rBlock || !IsLinkEnable()) return;
  IsMouseDown = true;
  if (mLinkBlockList.empty()) {
    rBlock->OnLink(0);
    // The first tile's level is the base from which DoLink computes the merged level.
    mLinkNumber = rBlock->Number();
    mLinkBlockList.push_back(rBlock);
    return;
  }
  // A tile listed twice would be released twice by DoLink.
  if (rBlock->IsLink) return;
  const Vector2Int last = mLinkBlockList.back()->Grid();
  const Vector2Int here = rBlock->Grid();
  const Vector2 d{static_cast<float>(last.x - here.x), static_cast<float>(last.y - here.y)};
  if (!LinkRules::Adjacent(here, last)) return;
  rBlock->OnLink(static_cast<int>(mLinkBlockList.size()), d);
  mLinkBlockList.push_back(rBlock);
}

void LinkGameManager::EnterLinkBlock(LinkBlock* rBlock) {
  if (!rBlock || mLinkBlockList.size() < 2) return;
  // Only the tile before the last one shortens the chain: with A, B, C linked, entering B drops C,
  // while entering A changes nothing.
  if (rBlock->ID() != mLinkBlockList[mLinkBlockList.size() - 2]->ID()) return;
  mLinkBlockList.back()->OnCancelLink();
  mLinkBlockList.pop_back();
}

void LinkGameManager::DoLink() {
  if (!GameOn) {
    CancelLink();
    return;
  }
  if (!IsMouseDown) return;
  const int n = static_cast<int>(mLinkBlockList.size());
  if (n == 1) {
    RemoveBlock(mLinkBlockList[0]);
    SetGridBlockCount(mGridBlockCount - 1);
  } else if (n >= 2) {
    // The last tile keeps its cell and carries the result. Three tiles of level 2 leave one of
    // level 4, and the count drops by 2.
    for (int i = 0; i < n - 1; ++i) RemoveBlock(mLinkBlockList[static_cast<size_t>(i)]);
    LinkBlock* last = mLinkBlockList.back();
    const int level = LinkRules::ChainLevel(mLinkNumber, n);
    last->OnMerge(level);
    SetGridBlockCount(mGridBlockCount - (n - 1));
    if (LinkParticle* particle = mLinkParticlePool.Collect()) {
      AudioPlayer::Play("Merge");
      const int column = last->Grid().x;
      // A column without an entry in ParticleEndPos sends the particle to the tile's own cell.
      const Vector3 end = column >= 0 && static_cast<size_t>(column) < ParticleEndPos.size()
                              ? ParticleEndPos[static_cast<size_t>(column)]
                              : GridToPosition(last->Grid());
      // The start is read before MoveGrid, which may set the merged tile falling.
      particle->Initialize(level, last->transform().position(), end);
    }
  }
  mLinkNumber = 0;
  // Cleared before MoveGrid, as all but the last tile of a merged chain are already released.
  mLinkBlockList.clear();
  IsMouseDown = false;
  MoveGrid();
}

void LinkGameManager::CancelLink() {
  for (LinkBlock* block : mLinkBlockList)
    if (block) block->OnCancelLink();
  mLinkBlockList.clear();
  mLinkNumber = 0;
  IsMouseDown = false;
}

void LinkGameManager::RemoveBlock(LinkBlock* rBlock) {
  if (!rBlock) return;
  const Vector2Int cell = rBlock->Grid();
  // Empties the cell only if it still holds this tile, so another tile there keeps its place.
  if (mLinkBlockGrid.Get(cell) == rBlock) mLinkBlockGrid.Set(cell, nullptr);
  mLinkBlockPool.Release(rBlock);
}

Vector3 LinkGameManager::GridToPosition(Vector2Int rGrid) const {
  return {GridStartPosition.x + GridDistance * static_cast<float>(rGrid.x),
          GridStartPosition.y + GridDistance * static_cast<float>(rGrid.y), -1};
}

LinkBlock* LinkGameManager::GetBlock(Vector2Int rGrid) const { return mLinkBlockGrid.Get(rGrid); }

}  // namespace sl
