// Board tiles, swipe input and the saved layout: drag thresholds and the
// axis rule through injected pointer events, drags dropped while the board
// settles, the slide and upgrade timeline at the fixed step, the tiles' looks,
// the pool following the grid, the layout saved at a game's end and restored
// by the next run, and the layout a won game carries into the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/PlayerPrefManager.h"
#include "platform/Animator.h"
#include "platform/Debug.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"
#include "platform/Tween.h"
#include "tests/board_fixture.h"

namespace sl::test {
namespace {

const TextMesh& Label(const BasicBlock& b) { return *b.gameObject().GetChild(0)->GetChild(1)->GetComponent<TextMesh>(); }
const SpriteRenderer& Face(const BasicBlock& b) {
  return *b.gameObject().GetChild(0)->GetChild(0)->GetComponent<SpriteRenderer>();
}
const Animator& Anim(const BasicBlock& b) { return *b.gameObject().GetChild(0)->GetComponent<Animator>(); }

class BoardTilesTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameEvent::BlockMove.Add(this, [this] { ++blockMoves; });
  }
  // A game on an emptied board, with only the given tiles.
  void StartWith(const std::vector<std::string>& rows) {
    board->StartGame();
    Layout(rows);
  }
  // Where a single tile laid at (1, 1) has gone.
  Vector2Int Lone() const {
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        if (const BasicBlock* b = board->GetBlock({x, y}); b && b->Number == 3) return {x, y};
    return {-1, -1};
  }
  int blockMoves = 0;
};

TEST_F(BoardTilesTest, ADragMustBeLongerThanTheThreshold) {
  ASSERT_FLOAT_EQ(board->CheckDistance, 1600);  // a 40 px drag
  struct DragCase {
    Vector2 to;
    bool moves;
  };
  const DragCase cases[] = {
      {{140, 100}, false},  // exactly at the threshold
      {{124, 132}, false},  // 24^2 + 32^2 = 1600 on a slant
      {{141, 100}, true},
      {{60, 100}, false},
      {{59, 100}, true},
      {{100, 100}, false},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y));
    StartWith({"_ _ _ _", "_ _ _ _", "_ 3 _ _", "_ _ _ _"});
    blockMoves = 0;
    Drag({100, 100}, c.to);
    EXPECT_EQ(blockMoves, c.moves ? 1 : 0);
    EXPECT_EQ(board->MoveCount(), c.moves ? 1 : 0);
    Settle();
  }
}

TEST_F(BoardTilesTest, TheLongerAxisPicksTheMoveAndADiagonalIsVertical) {
  struct AxisCase {
    Vector2 d;
    Vector2Int lands;
  };
  const AxisCase cases[] = {
      {{200, 30}, {3, 1}},    // right
      {{-200, 30}, {0, 1}},   // left
      {{30, 200}, {1, 3}},    // up
      {{30, -200}, {1, 0}},   // down
      {{100, 100}, {1, 3}},   // |dx| = |dy|: up
      {{-100, 100}, {1, 3}},  // up
      {{100, -100}, {1, 0}},  // down
      {{-100, -100}, {1, 0}}, // down
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.d.x) + "," + std::to_string(c.d.y));
    StartWith({"_ _ _ _", "_ _ _ _", "_ 3 _ _", "_ _ _ _"});
    Drag({360, 640}, Vector2{360, 640} + c.d);
    EXPECT_EQ(Lone(), c.lands);
    Settle();
  }
}

TEST_F(BoardTilesTest, ADragReleasedWhileTheBoardSettlesIsHeldAndCarriedOutAtRest) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "1 1 _ _"});
  Drag({300, 300}, {100, 300});  // left: a merge
  ASSERT_EQ(blockMoves, 1);
  ASSERT_GT(board->MergeCount(), 0);
  // Up, released while the slide runs: no move starts, the swipe waits.
  Drag({300, 100}, {300, 400});
  EXPECT_EQ(blockMoves, 1);
  EXPECT_TRUE(board->HasHeldSwipe());
  Step(4);
  ASSERT_EQ(board->MoveCount(), 0);
  ASSERT_GT(board->MergeCount(), 0);
  // Right, released after the slide but before the upgrade ends: it takes the place of the held one.
  Drag({100, 300}, {400, 300});
  EXPECT_EQ(blockMoves, 1);
  // The frame after the rest carries out the one held swipe, and only it.
  while (!board->AtRest()) Step();
  EXPECT_EQ(blockMoves, 1);
  Step();
  EXPECT_EQ(blockMoves, 2);
  EXPECT_FALSE(board->HasHeldSwipe());
  Settle();
  EXPECT_EQ(blockMoves, 2);
  ASSERT_NE(board->GetBlock({3, 0}), nullptr);  // went right, never up
  EXPECT_EQ(board->GetBlock({3, 0})->Number, 2);
  // A short drag while settling holds nothing.
  Drag({100, 300}, {400, 300});
  Drag({100, 100}, {110, 100});
  EXPECT_FALSE(board->HasHeldSwipe());
}

TEST_F(BoardTilesTest, ASwipeATenthOfASecondAfterAnotherIsNotLost) {
  // Quick pairs of swipes round the four directions, as merge players make
  // them: the second of each pair ends while the first still settles.
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "1 _ _ _"});
  const Vector2 drags[] = {{-300, 0}, {0, 300}, {300, 0}, {0, -300}};
  constexpr int kPairs = 30;
  int held = 0;
  for (int i = 0; i < 2 * kPairs; ++i) {
    Drag({360, 640}, Vector2{360, 640} + drags[i % 4]);  // two frames
    held += board->HasHeldSwipe() ? 1 : 0;
    Step(i % 2 == 0 ? 4 : 22);  // the second release 0.10 s after the first, then a pause
  }
  Settle();
  EXPECT_GT(held, kPairs / 2);  // most second swipes came while the board settled
  EXPECT_EQ(blockMoves, 2 * kPairs);
  EXPECT_FALSE(board->HasHeldSwipe());
}

TEST_F(BoardTilesTest, APausedBoardIgnoresDrags) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ 3 _ _", "_ _ _ _"});
  board->GamePause = true;
  Drag({100, 100}, {400, 100});
  EXPECT_EQ(blockMoves, 0);
  EXPECT_EQ(Lone(), Vector2Int(1, 1));
  board->GamePause = false;
  Drag({100, 100}, {400, 100});
  EXPECT_EQ(Lone(), Vector2Int(3, 1));
}

TEST_F(BoardTilesTest, TheFirstReleaseEndsTheHandHintOnce) {
  int hintEnds = 0;
  GameEvent::OnStillHintEnd.Add(this, [&] { ++hintEnds; });
  StartWith({"_ _ _ _", "_ _ _ _", "_ 3 _ _", "_ _ _ _"});
  Drag({100, 100}, {105, 100});  // too short to move, still a release
  EXPECT_EQ(hintEnds, 1);
  EXPECT_FALSE(Model::Instance().Tutorial().FirstGame());
  Drag({100, 100}, {400, 100});
  EXPECT_EQ(hintEnds, 1);
}

TEST_F(BoardTilesTest, SlidesTakeATenthOfASecondAndTheLastOneBringsTheNewTile) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "_ 1 _ 2"});
  BasicBlock* one = board->GetBlock({1, 0});
  BasicBlock* two = board->GetBlock({3, 0});
  Input::InjectPointerDown({400, 300});
  Step();
  Input::InjectPointerUp({100, 300});
  Step();  // the swipe: frame N
  ASSERT_EQ(board->MoveCount(), 2);
  EXPECT_EQ(one->Grid, Vector2Int(0, 0));  // shown at its new cell at once, sliding there
  Step(5);  // N + 5: 0.0833 s
  EXPECT_EQ(board->MoveCount(), 2);
  EXPECT_EQ(TileCount(), 2);
  const Vector3 midway = two->gameObject().localPosition();
  EXPECT_LT(midway.x, board->GridToPosition({3, 0}).x);
  EXPECT_GT(midway.x, board->GridToPosition({1, 0}).x);
  Step();  // N + 6: 0.1 s
  EXPECT_EQ(board->MoveCount(), 0);
  EXPECT_EQ(one->gameObject().localPosition(), board->GridToPosition({0, 0}));
  EXPECT_EQ(two->gameObject().localPosition(), board->GridToPosition({1, 0}));
  EXPECT_EQ(TileCount(), 3);  // the swipe's new tile
  EXPECT_EQ(TilesInUse(), 3);
  EXPECT_EQ(board->MergeCount(), 0);
}

TEST_F(BoardTilesTest, AnUpgradeReleasesItsMergeCountATenthOfASecondLater) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "3 3 _ _"});
  BasicBlock* stays = board->GetBlock({0, 0});
  BasicBlock* goes = board->GetBlock({1, 0});
  Drag({400, 300}, {100, 300});  // frame N
  ASSERT_EQ(board->MoveCount(), 1);
  ASSERT_EQ(board->MergeCount(), 1);
  Step(5);
  EXPECT_EQ(stays->Number, 3);
  EXPECT_EQ(Label(*stays).text, "8");
  Step();  // N + 6: the slide ends, the tile that stayed upgrades
  EXPECT_EQ(board->MoveCount(), 0);
  EXPECT_EQ(board->MergeCount(), 1);
  EXPECT_EQ(stays->Number, 4);
  EXPECT_EQ(Label(*stays).text, "16");
  EXPECT_EQ(Face(*stays).color, GameConst::Instance->GetColor(4));
  EXPECT_FALSE(goes->isUsing());  // merged away, back in the pool
  EXPECT_FALSE(goes->gameObject().activeSelf());
  EXPECT_EQ(TileCount(), 2);  // the upgraded tile and the new one
  Step();
  EXPECT_TRUE(Anim(*stays).IsInState("Merge"));
  Step(4);  // N + 11
  EXPECT_EQ(board->MergeCount(), 1);
  Step();  // N + 12: 0.1 s after the upgrade
  EXPECT_EQ(board->MergeCount(), 0);
}

TEST_F(BoardTilesTest, ASlidingTileThatReceivesAMergeUpgradesWhenItArrives) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "_ _ 2 2"});
  BasicBlock* front = board->GetBlock({2, 0});
  Drag({400, 300}, {100, 300});
  ASSERT_EQ(board->MoveCount(), 2);
  Step(5);
  EXPECT_EQ(front->Number, 2);
  Step();
  EXPECT_EQ(front->Number, 3);
  EXPECT_EQ(Label(*front).text, "8");
  EXPECT_EQ(front->gameObject().localPosition(), board->GridToPosition({0, 0}));
  EXPECT_EQ(board->GetBlock({0, 0}), front);
  Settle();
  EXPECT_EQ(board->MergeCount(), 0);
}

TEST_F(BoardTilesTest, ADragThatMovesNothingStillAnnouncesItAndSpawnsNothing) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "1 2 3 4"});
  Drag({400, 300}, {100, 300});
  EXPECT_EQ(blockMoves, 1);
  EXPECT_EQ(board->MoveCount(), 0);
  EXPECT_EQ(board->MergeCount(), 0);
  Settle();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"_ _ _ _", "_ _ _ _", "_ _ _ _", "1 2 3 4"}));
  EXPECT_EQ(TilesInUse(), 4);
}

TEST_F(BoardTilesTest, LabelsShowTwoToTheLevel) {
  EXPECT_EQ(BasicBlock::NumberText(0), "1");
  EXPECT_EQ(BasicBlock::NumberText(1), "2");
  EXPECT_EQ(BasicBlock::NumberText(11), "2048");
  EXPECT_EQ(BasicBlock::NumberText(30), "1073741824");
  EXPECT_EQ(BasicBlock::NumberText(31), "2147483648");
  EXPECT_EQ(BasicBlock::NumberText(-1), "");
  board->SpawnGrid(5, {2, 2});
  const BasicBlock& b = *board->GetBlock({2, 2});
  EXPECT_EQ(Label(b).text, "32");
  EXPECT_EQ(Face(b).color, GameConst::Instance->GetColor(5));
  EXPECT_EQ(b.gameObject().localRotation(), Quaternion::identity());
}

// Whatever is swiped, at rest the grid, the pool, the subscriptions and the
// tiles' places agree, and the counters are 0.
TEST_F(BoardTilesTest, ALongGameKeepsGridPoolAndTilesInStep) {
  board->StartGame();
  const Vector2 drags[] = {{-200, 0}, {0, -200}, {200, 0}, {0, 200}};
  int swipes = 0;
  for (int i = 0; i < 300 && !board->IsGameFail(); ++i) {
    const Vector2 d = drags[static_cast<size_t>(Random::Range(0, 4))];
    Drag({360, 640}, Vector2{360, 640} + d);
    Settle();
    ++swipes;
    ASSERT_EQ(board->MoveCount(), 0);
    ASSERT_EQ(board->MergeCount(), 0);
    ASSERT_EQ(TilesInUse(), TileCount());
    ASSERT_EQ(static_cast<int>(GameEvent::BlockMove.count()), TileCount() + 1);  // + the test's counter
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        if (const BasicBlock* b = board->GetBlock({x, y})) {
          ASSERT_EQ(b->Grid, Vector2Int(x, y));
          ASSERT_EQ(b->TargetGrid, b->Grid);
          ASSERT_EQ(b->TargetNumber, b->Number);
          ASSERT_EQ(b->gameObject().localPosition(), board->GridToPosition({x, y}));
          ASSERT_TRUE(b->gameObject().activeInHierarchy());
          ASSERT_EQ(Label(*b).text, BasicBlock::NumberText(b->Number));
        }
  }
  EXPECT_GT(swipes, 30);
  EXPECT_LE(board->BasicBlockPool.size(), 17u);  // tiles are reused, never more than a full board and one
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(BoardTilesTest, ALostGameEmptiesTheBoardAndSavesAnEmptyLayout) {
  StartWith({"_ _ _ _", "_ 2 _ _", "_ _ _ _", "1 _ _ 3"});
  board->GameFail();
  EXPECT_TRUE(board->GamePause);
  EXPECT_FALSE(board->Container->activeSelf());
  EXPECT_EQ(TileCount(), 0);
  EXPECT_EQ(TilesInUse(), 0);
  EXPECT_EQ(GameEvent::BlockMove.count(), 1u);  // only the test's counter
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const std::string key = "grid_" + std::to_string(i) + "_" + std::to_string(j);
      ASSERT_TRUE(mStore->HasKey(key)) << key;
      EXPECT_EQ(mStore->GetInt(key, 99), -1) << key;
    }
  board->StartGame();
  EXPECT_TRUE(board->Container->activeSelf());
  EXPECT_EQ(TileCount(), 2);
}

TEST_F(BoardTilesTest, AWonGameCarriesItsLayoutIntoTheNextGame) {
  StartWith({"_ _ _ 4", "_ 2 _ _", "_ _ _ _", "1 _ _ 3"});
  board->GameSuccess();
  EXPECT_TRUE(board->GamePause);
  EXPECT_FALSE(board->Container->activeSelf());
  EXPECT_EQ(TileCount(), 4);
  EXPECT_EQ(mStore->GetInt("grid_0_0", 99), 1);
  EXPECT_EQ(mStore->GetInt("grid_1_2", 99), 2);
  EXPECT_EQ(mStore->GetInt("grid_3_0", 99), 3);
  EXPECT_EQ(mStore->GetInt("grid_3_3", 99), 4);
  EXPECT_EQ(mStore->GetInt("grid_2_2", 99), -1);

  board->StartGame();  // same run: the tiles in memory go on, two more join them
  EXPECT_FALSE(board->GamePause);
  EXPECT_EQ(TileCount(), 6);
  EXPECT_EQ(board->GetBlock({0, 0})->Number, 1);
  EXPECT_EQ(board->GetBlock({1, 2})->Number, 2);
  EXPECT_EQ(board->GetBlock({3, 0})->Number, 3);
  EXPECT_EQ(board->GetBlock({3, 3})->Number, 4);
}

TEST_F(BoardTilesTest, TheNextRunRestoresTheSavedLayoutOnceThenAddsTwoTiles) {
  StartWith({"_ _ _ 4", "_ 2 _ _", "_ _ _ _", "1 _ _ 3"});
  board->GameSuccess();
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(TileCount(), 0);
  board->StartGame();
  EXPECT_EQ(TileCount(), 6);
  EXPECT_EQ(board->GetBlock({0, 0})->Number, 1);
  EXPECT_EQ(board->GetBlock({1, 2})->Number, 2);
  EXPECT_EQ(board->GetBlock({3, 0})->Number, 3);
  EXPECT_EQ(board->GetBlock({3, 3})->Number, 4);
  EXPECT_EQ(Label(*board->GetBlock({3, 3})).text, "16");
  // Restored tiles do not count in the spawn cycle: the 20th spawned is still the 20th.
  for (int spawned = 3; spawned <= 20; ++spawned) {
    board->ClearGrid();
    board->RandomSpawnGrid(1);
    ASSERT_EQ(TileCount(), 1);
    EXPECT_EQ(board->BasicBlockPool.GetAllWithState(true)[0]->Number, spawned == 20 ? 2 : 1) << spawned;
  }
  // A later game of the same run does not read the layout again.
  board->ClearGrid();
  board->StartGame();
  EXPECT_EQ(TileCount(), 2);
}

// Whatever play makes, a won game saves and the next run restores.
TEST_F(BoardTilesTest, TilesAtTheHighestLevelSurviveTheSaveAndTheNextRun) {
  StartWith({"_ _ _ _", "_ _ _ _", "_ _ _ _", "30 30 29 29"});
  Drag({360, 640}, {100, 640});
  Settle();
  board->GameSuccess();
  ASSERT_NO_FATAL_FAILURE(Restart());
  Debug::ClearHistory();
  board->StartGame();
  ASSERT_NE(board->GetBlock({0, 0}), nullptr);
  ASSERT_NE(board->GetBlock({1, 0}), nullptr);
  ASSERT_NE(board->GetBlock({2, 0}), nullptr);
  EXPECT_EQ(board->GetBlock({0, 0})->Number, 30);
  EXPECT_EQ(board->GetBlock({1, 0})->Number, 30);
  EXPECT_EQ(board->GetBlock({2, 0})->Number, 30);
  for (const std::string& line : Debug::history()) EXPECT_EQ(line.find("saved board cell"), std::string::npos) << line;
}

TEST_F(BoardTilesTest, TheFirstRunOnADeviceRestoresNothingAndRecordsEmptyCells) {
  board->StartGame();
  EXPECT_EQ(TileCount(), 2);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(mStore->GetInt("grid_" + std::to_string(i) + "_" + std::to_string(j), 99), -1);
}

TEST_F(BoardTilesTest, SavedCellsThatHoldNoTileLevelStayEmpty) {
  mStore->SetInt("grid_0_0", 3);
  mStore->SetInt("grid_1_0", 0);     // would be a tile that has merged away
  mStore->SetInt("grid_2_0", -7);
  mStore->SetInt("grid_3_0", 1000);  // 2^1000 cannot be shown
  mStore->SetString("grid_0_1", "5");
  mStore->SetInt("grid_3_3", 30);
  Debug::ClearHistory();
  board->StartGame();
  EXPECT_EQ(board->GetBlock({0, 0})->Number, 3);
  EXPECT_EQ(board->GetBlock({3, 3})->Number, 30);
  EXPECT_EQ(TileCount(), 4);
  int complaints = 0;
  for (const std::string& line : Debug::history()) complaints += line.find("saved board cell") != std::string::npos;
  EXPECT_EQ(complaints, 3);
  // The board still plays.
  Drag({360, 640}, {100, 640});
  Settle();
  EXPECT_EQ(board->MoveCount(), 0);
  EXPECT_EQ(TilesInUse(), TileCount());
}

// In the game the battle drives the board: it starts it 0.1 s into a game,
// reads the swipe during the countdown, and receives each upgrade's level.
TEST_F(BoardTilesTest, UpgradesAskTheBattleForASoldierOfTheNewLevel) {
  ASSERT_NO_FATAL_FAILURE(BuildScene(true));
  ASSERT_EQ(battle->SpawnStandard, 4);
  battle->StartGame();
  EXPECT_EQ(TileCount(), 0);
  Step(6);
  ASSERT_EQ(TileCount(), 2);  // the board started with the game
  Layout({"_ _ _ _", "_ _ _ _", "_ _ _ _", "3 3 _ _"});
  Drag({400, 300}, {100, 300});
  Settle();
  EXPECT_EQ(board->GetBlock({0, 0})->Number, 4);
  ASSERT_EQ(battle->LivePlayerDict().size(), 1u);
  EXPECT_EQ(battle->LivePlayerDict()[0].second->Level(), 4);
  EXPECT_EQ(battle->MaxCharactorLevel(), 4);

  // Two merges in one swipe: one request each, with each tile's new level.
  Layout({"_ _ _ _", "_ _ _ _", "4 4 _ _", "_ _ 5 5"});
  Drag({400, 300}, {100, 300});
  Settle();
  ASSERT_EQ(battle->LivePlayerDict().size(), 3u);
  EXPECT_EQ(battle->LivePlayerDict()[1].second->Level() + battle->LivePlayerDict()[2].second->Level(), 5 + 6);
  EXPECT_EQ(battle->MaxCharactorLevel(), 6);
}

}  // namespace
}  // namespace sl::test
