// The link board's rules through the player's pointer: chains of equal
// adjacent tiles, back-tracking, refused steps, the merge into the last tile
// and its soldier on the particle's arrival, taps, falls and refills, the
// spawn levels, the label notation, and input while tiles fall or the board
// is paused.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "board/Game2048Manager.h"
#include "linkboard/BlockEntity.h"
#include "linkboard/LinkGrid.h"
#include "linkboard/LinkParticle.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Screen.h"
#include "tests/linkboard_fixture.h"

namespace sl::test {
namespace {

int PlayerSoldiersOfLevel(const BattleGameManager& battle, int level) {
  int n = 0;
  for (const auto& [id, soldier] : battle.LivePlayerDict()) n += soldier->Level() == level ? 1 : 0;
  return n;
}

// Rows from the top; the bottom row holds three 2s at the left, nothing else
// of level 2 touches them.
const std::vector<std::string> kThreeTwos = {
    "1 3 1 3 1",
    "3 1 3 1 3",
    "1 3 1 3 1",
    "3 1 3 1 3",
    "2 2 2 1 4",
};

TEST_F(LinkBoardTest, AChainOfThreeTwosBecomesAFourWhereTheDragEndsAndItsSoldierComesWithTheParticle) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  int countChanges = 0;
  board->GridBlockCountChange = [&] { ++countChanges; };
  const int endId = ID({2, 0});
  const size_t soldiersBefore = battle->LivePlayerDict().size();
  AudioPlayer::ClearPlayed();

  Drag({{0, 0}, {1, 0}, {2, 0}}, false);
  ASSERT_EQ(board->LinkBlockList().size(), 3u);
  EXPECT_EQ(board->LinkNumber(), 2);
  Release({2, 0});

  // At the release: the last tile took the level, the other two left, the count dropped by 2.
  EXPECT_EQ(board->GetBlock({2, 0})->ID(), endId);
  EXPECT_EQ(board->GetBlock({2, 0})->Number(), 4);
  EXPECT_EQ(board->GridBlockCount(), 23);
  EXPECT_EQ(countChanges, 1);
  EXPECT_TRUE(board->LinkBlockList().empty());
  EXPECT_FALSE(board->IsMouseDown);
  EXPECT_EQ(std::count(AudioPlayer::played().begin(), AudioPlayer::played().end(), "Merge"), 1);
  // The particle is on its way; no soldier yet.
  EXPECT_EQ(board->FlyingParticleCount(), 1);
  EXPECT_FALSE(board->IsAtRest());
  EXPECT_EQ(PlayerSoldiersOfLevel(*battle, 4), 0);

  // The flight takes ParticleMoveTime; on arrival exactly one soldier of level 4.
  Step(static_cast<int>(board->ParticleMoveTime / kFrame) + 1);
  EXPECT_EQ(board->FlyingParticleCount(), 0);
  EXPECT_EQ(PlayerSoldiersOfLevel(*battle, 4), 1);
  EXPECT_EQ(battle->LivePlayerDict().size(), soldiersBefore + 1);
  for (const LinkParticle* p : board->LinkParticlePool()) {
    EXPECT_FALSE(p->isUsing());
    EXPECT_EQ(p->transform().localScale(), (Vector3{0.1f, 0.1f, 1}));
  }

  // The two emptied columns fell by one row and got a new top tile; the 4 stayed.
  Settle();
  EXPECT_EQ(board->GetBlock({2, 0})->Number(), 4);
  EXPECT_EQ(board->GetBlock({0, 0})->Number(), 3);
  EXPECT_EQ(board->GetBlock({1, 0})->Number(), 1);
  EXPECT_EQ(countChanges, 2);  // the refill
  ExpectConsistent();
}

TEST_F(LinkBoardTest, ATapRemovesATileAndTheTilesAboveFallOneRowUnderANewTopTile) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  std::array<int, 5> column{};
  for (int y = 0; y < 5; ++y) column[static_cast<size_t>(y)] = ID({1, y});
  const Vector3 fromPos = board->GetBlock({1, 2})->transform().localPosition();

  Drag({{1, 1}});
  EXPECT_EQ(board->GridBlockCount(), 24);
  // Mid-fall the grid holds the tiles at their new cells, each tile still knows its old one.
  LinkBlock* falling = board->GetBlock({1, 1});
  ASSERT_NE(falling, nullptr);
  EXPECT_EQ(falling->ID(), column[2]);
  EXPECT_EQ(falling->Grid(), (Vector2Int{1, 2}));
  EXPECT_EQ(board->MovingBlockCount(), 3);
  EXPECT_EQ(board->GetBlock({1, 4}), nullptr);

  Settle();
  EXPECT_EQ(ID({1, 0}), column[0]);
  for (int y = 1; y < 4; ++y) EXPECT_EQ(ID({1, y}), column[static_cast<size_t>(y + 1)]) << y;
  EXPECT_EQ(board->GetBlock({1, 1})->transform().localPosition(), (fromPos - Vector3{0, board->GridDistance, 0}));
  // The top cell holds a newly spawned tile (the removed tile's object, reused), none of the fallen ones.
  const int fresh = ID({1, 4});
  EXPECT_NE(fresh, -1);
  for (size_t y : {0u, 2u, 3u, 4u}) EXPECT_NE(fresh, column[y]);
  EXPECT_EQ(Rows()[4], "2 2 2 1 4");
  ExpectConsistent();
}

TEST_F(LinkBoardTest, ATileFallingThreeRowsTakesOneMoveTimeAndKnowsItsNewCellOnlyAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout({
      "1 3 1 3 1",
      "2 1 3 1 3",
      "2 3 1 3 1",
      "2 1 3 1 3",
      "3 3 1 4 1",
  });
  const int top = ID({0, 4});
  const Vector3 from = board->GetBlock({0, 4})->transform().localPosition();
  Drag({{0, 3}, {0, 2}, {0, 1}});  // merges into (0, 1); (0, 3) and (0, 2) empty
  ASSERT_EQ(board->GetBlock({0, 1})->Number(), 4);
  const int frames = static_cast<int>(board->BlockMoveTime / kFrame + 0.5f);
  Step(frames - 1);
  LinkBlock* tile = board->GetBlock({0, 2});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->ID(), top);
  EXPECT_EQ(tile->Grid(), (Vector2Int{0, 4}));
  Step();
  EXPECT_EQ(tile->Grid(), (Vector2Int{0, 2}));
  EXPECT_EQ(tile->transform().localPosition(), (from - Vector3{0, 2 * board->GridDistance, 0}));
}

TEST_F(LinkBoardTest, BackTrackingOntoTheSecondToLastTileDropsTheLastOneAndOnlyThat) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout({
      "1 3 1 3 1",
      "3 1 3 1 3",
      "1 3 1 3 1",
      "2 2 1 3 1",
      "2 2 2 1 4",
  });
  struct Case {
    const char* what;
    std::vector<Vector2Int> path;
    std::vector<Vector2Int> chain;  // held before the release
  };
  const Case cases[] = {
      {"back onto the second-to-last", {{0, 0}, {1, 0}, {2, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
      {"back twice", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}, {{0, 0}}},
      {"back, then on again", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      {"onto an earlier tile of the chain", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drag(c.path, false);
    ASSERT_EQ(board->LinkBlockList().size(), c.chain.size());
    for (size_t i = 0; i < c.chain.size(); ++i) {
      EXPECT_EQ(board->LinkBlockList()[i]->ID(), ID(c.chain[i])) << i;
      EXPECT_EQ(board->LinkBlockList()[i]->LinkIndex(), static_cast<int>(i));
    }
    // Tiles dropped from the chain are unlinked and hide their bar.
    for (const Vector2Int& cell : c.path) {
      const LinkBlock* b = board->GetBlock(cell);
      const bool held = std::find(c.chain.begin(), c.chain.end(), cell) != c.chain.end();
      EXPECT_EQ(b->IsLink, held) << cell.x << "," << cell.y;
      if (!held) {
        EXPECT_FALSE(b->Block()->LinkLine->activeSelf());
      }
    }
    // Lifting the finger elsewhere than on the chain still resolves it; here it is paused away instead.
    board->PauseGame(true);
    Release(c.path.back());
    board->PauseGame(false);
    EXPECT_TRUE(board->LinkBlockList().empty());
  }
}

TEST_F(LinkBoardTest, ALinkedTileShowsItsBarTowardTheTileBefore) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  board->GetBlock({2, 1})->Initialize(2, {2, 1});
  Drag({{1, 0}, {2, 0}, {2, 1}}, false);
  ASSERT_EQ(board->LinkBlockList().size(), 3u);
  const BlockEntity* first = board->GetBlock({1, 0})->Block();
  const BlockEntity* fromLeft = board->GetBlock({2, 0})->Block();
  const BlockEntity* fromBelow = board->GetBlock({2, 1})->Block();
  EXPECT_FALSE(first->LinkLine->activeSelf());
  ASSERT_TRUE(fromLeft->LinkLine->activeSelf());
  EXPECT_EQ(fromLeft->LinkLine->localPosition(), (Vector3{-0.9f, 0, 0}));
  EXPECT_EQ(fromLeft->LinkLine->localScale(), (Vector3{3.6f, 1.8f, 1}));
  ASSERT_TRUE(fromBelow->LinkLine->activeSelf());
  EXPECT_EQ(fromBelow->LinkLine->localPosition(), (Vector3{0, -0.9f, 0}));
  EXPECT_EQ(fromBelow->LinkLine->localScale(), (Vector3{1.8f, 3.6f, 1}));
  // The bar lies halfway between the two cells on the surface.
  const Vector3 bar = fromLeft->LinkLine->position();
  EXPECT_NEAR(bar.x, (At({1, 0}).x + At({2, 0}).x) / 2, 0.01f);
  EXPECT_NEAR(bar.y, At({2, 0}).y, 0.01f);
  LinkBlock* last = board->GetBlock({2, 1});
  Release({2, 1});
  EXPECT_EQ(last->Number(), 4);
  EXPECT_FALSE(last->Block()->LinkLine->activeSelf());
  EXPECT_EQ(board->GetBlock({2, 0}), last);  // and falls into the emptied cell below
}

TEST_F(LinkBoardTest, DiagonalNonAdjacentAndOtherLevelTilesAreNotAdded) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout({
      "1 3 1 3 1",
      "3 1 3 1 3",
      "2 3 1 3 1",
      "2 2 3 1 3",
      "2 2 2 1 4",
  });
  struct Case {
    const char* what;
    std::vector<Vector2Int> path;
    size_t held;
  };
  const Case cases[] = {
      {"diagonal neighbour", {{0, 0}, {1, 1}}, 1},
      {"beside an earlier tile, not the last", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, 3},
      {"beside the first tile after the chain moved on", {{0, 1}, {0, 0}, {1, 0}, {0, 2}}, 3},
      {"another level in between", {{1, 1}, {2, 1}, {2, 0}}, 1},
      {"two cells away in one jump", {{0, 0}, {2, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drag(c.path, false);
    EXPECT_EQ(board->LinkBlockList().size(), c.held);
    board->PauseGame(true);
    Release(c.path.back());
    board->PauseGame(false);
  }
  EXPECT_EQ(board->GridBlockCount(), 25);
}

TEST_F(LinkBoardTest, SpawnLevelsFollowTheirChances) {
  Random::InitState(7);
  constexpr int kDraws = 999 * 200;
  std::array<int, 6> seen{};
  for (int i = 0; i < kDraws; ++i) {
    const int level = LinkGameManager::RandomNumber();
    ASSERT_GE(level, 1);
    ASSERT_LE(level, 4);
    ++seen[static_cast<size_t>(level)];
  }
  const double expected[] = {0, 399.0 / 999, 300.0 / 999, 200.0 / 999, 100.0 / 999};
  for (int level = 1; level <= 4; ++level)
    EXPECT_NEAR(seen[static_cast<size_t>(level)] / static_cast<double>(kDraws), expected[level], 0.005) << level;

  // Tiles on the board draw the same levels, and every pooled tile has its own identity from 1.
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  std::vector<int> ids;
  for (const LinkBlock* b : board->LinkBlockPool()) ids.push_back(b->ID());
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);
}

TEST(LinkLabelTest, LargeLevelsShowALetterSuffix) {
  const std::pair<int, const char*> cases[] = {
      {0, "1"},      {1, "2"},      {10, "1024"}, {11, "2048"}, {12, "4K"}, {19, "512K"}, {20, "1M"}, {29, "512M"},
      {30, "1B"},    {45, "32T"},   {59, "512U"}, {60, "1Y"},   {77, "128I"}, {80, "1X"}, {90, "1A"}, {99, "512A"},
      {100, "$"},    {1000, "$"},
  };
  for (const auto& [level, label] : cases) EXPECT_EQ(BlockEntity::ToShowNumber(level), label) << level;
}

TEST_F(LinkBoardTest, InputWhileTilesFallIsIgnoredSoNoTileFallsTwice) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  Drag({{1, 0}});  // column 1 starts to fall
  ASSERT_EQ(board->MovingBlockCount(), 4);
  ASSERT_FALSE(board->IsLinkEnable());
  // A tap on a falling tile, where it is drawn now, and a drag in a resting column.
  LinkBlock* falling = board->GetBlock({1, 0});
  const Vector3 p = falling->transform().position();
  Input::InjectPointerDown({p.x, p.y});
  Input::InjectPointerUp({p.x, p.y});
  Step();
  Drag({{0, 1}, {0, 2}}, false);
  EXPECT_TRUE(board->LinkBlockList().empty());
  EXPECT_FALSE(board->IsMouseDown);
  Release({0, 2});
  EXPECT_EQ(board->GridBlockCount(), 24);
  Settle();
  ExpectConsistent();
  EXPECT_EQ(Rows()[4], "2 1 2 1 4");
}

TEST_F(LinkBoardTest, OnAScreenOfAnotherSizeTilesAreHitWhereThePictureShowsThem) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  Screen::SetSize(360, 640);  // a window showing the surface at half size
  const Vector2 shown = At({4, 0}) * 0.5f;
  Input::InjectPointerDown(shown);
  Input::InjectPointerUp(shown);
  Step();
  Screen::Reset();
  EXPECT_EQ(board->GridBlockCount(), 24);
  EXPECT_EQ(board->GetBlock({4, 0})->Number(), 3);  // the 4 was tapped away, the 3 above fell
}

TEST_F(LinkBoardTest, PauseStopsAllPointerHandlingAndDropsAHeldChain) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  board->PauseGame(true);
  EXPECT_FALSE(board->GameOn);
  Drag({{0, 0}, {1, 0}});
  Drag({{3, 3}});
  EXPECT_EQ(Rows()[4], "2 2 2 1 4");
  EXPECT_EQ(board->GridBlockCount(), 25);

  board->PauseGame(false);
  Drag({{0, 0}, {1, 0}}, false);
  ASSERT_EQ(board->LinkBlockList().size(), 2u);
  board->PauseGame(true);  // e.g. the countdown ends mid-drag
  EXPECT_TRUE(board->LinkBlockList().empty());
  EXPECT_FALSE(board->GetBlock({1, 0})->IsLink);
  EXPECT_FALSE(board->GetBlock({1, 0})->Block()->LinkLine->activeSelf());
  Release({1, 0});
  board->PauseGame(false);
  Drag({{2, 0}});  // a fresh press starts a fresh chain
  EXPECT_EQ(board->GridBlockCount(), 24);
  EXPECT_EQ(board->GetBlock({0, 0})->Number(), 2);
  EXPECT_EQ(board->GetBlock({1, 0})->Number(), 2);
}

TEST_F(LinkBoardTest, AGameEndMidFallLeavesTheBoardEmpty) {
  ASSERT_NO_FATAL_FAILURE(StartLinkGame());
  Layout(kThreeTwos);
  Drag({{0, 0}, {1, 0}});
  ASSERT_GT(board->MovingBlockCount(), 0);
  battle->GameFail();
  EXPECT_FALSE(board->GameOn);
  EXPECT_EQ(board->GridBlockCount(), 0);
  EXPECT_TRUE(board->IsLinkEnable());
  Step(60);
  EXPECT_EQ(TilesInUse(), 0);
  EXPECT_EQ(board->GridBlockCount(), 0);
  EXPECT_FALSE(board->Background->activeSelf());
}

// ---- scene data

class LinkSceneDataTest : public ::testing::Test {
 protected:
  static nlohmann::json Shipped() {
    std::string text;
    EXPECT_TRUE(Assets::ReadText("scene/LinkBoard.json", text));
    return nlohmann::json::parse(text);
  }
};

TEST_F(LinkSceneDataTest, BadDataIsRefusedWithItsReasonAndBuildsNothing) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"no grid size", [](auto& d) { d.erase("GridSize"); }, "GridSize is missing"},
      {"empty grid", [](auto& d) { d["GridSize"] = {0, 5}; }, "GridSize must be a pair of whole numbers [columns, rows] from 1 to 16"},
      {"one end point short", [](auto& d) { d["ParticleEndPos"].erase(0); }, "one position [x, y, z] per column (5)"},
      {"an end point of two numbers", [](auto& d) { d["ParticleEndPos"][2] = {1, 2}; }, "ParticleEndPos[2]"},
      {"a negative time", [](auto& d) { d["BlockMoveTime"] = -1; }, "BlockMoveTime must be a number from 0"},
      {"no scale trigger",
       [](auto& d) {
         d["Block"]["Animator"]["parameters"][0]["name"] = "pop";
         d["Block"]["Animator"]["transitions"][0]["conditions"][0]["parameter"] = "pop";
       },
       "needs a trigger parameter \"scale\""},
      {"a misspelt field", [](auto& d) { d["Particle"]["Colour"] = "#FFFFFF"; }, "Particle.Colour is not a known field"},
      {"not an object", [](auto& d) { d = nlohmann::json::array(); }, "must be a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json data = Shipped();
    c.spoil(data);
    Scene scene;
    std::string error;
    EXPECT_FALSE(BuildLinkBoardScene(scene, data, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(scene.Find("LinkBoard"), nullptr);
  }
}

TEST_F(LinkSceneDataTest, TheShippedBoardLiesWhereTheSwipeBoardIs) {
  Scene scene;
  scene.MakeCurrent();
  std::string error;
  ASSERT_TRUE(BuildLinkBoardScene(scene, error)) << error;
  ASSERT_TRUE(BuildBoardScene(scene, error)) << error;
  scene.Load();
  LinkGameManager* link = LinkGameManager::Instance;
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(link->ParticleEndPos.size(), static_cast<size_t>(link->GridSize.x));
  const float half = link->GridDistance / 2;
  const Vector3 low = link->GridToPosition({0, 0});
  const Vector3 high = link->GridToPosition({link->GridSize.x - 1, link->GridSize.y - 1});
  // Centred like the swipe board, its top at the swipe board's top, its
  // bottom row clear of the ad banner's 60 px strip.
  const Game2048Manager* swipe = Game2048Manager::Instance;
  ASSERT_NE(swipe, nullptr);
  const float swipeTop = swipe->GridToPosition({0, swipe->GridSize.y - 1}).y + swipe->GridDistance / 2;
  EXPECT_FLOAT_EQ((low.x + high.x) / 2, 360);
  EXPECT_NEAR(high.y + half, swipeTop, 4);
  EXPECT_GE(low.y - half, 74);
  // Each particle ends in line with its own column, past the board's edge toward the battlefield.
  for (int x = 0; x < link->GridSize.x; ++x) {
    EXPECT_FLOAT_EQ(link->ParticleEndPos[static_cast<size_t>(x)].x, link->GridToPosition({x, 0}).x);
    EXPECT_GT(link->ParticleEndPos[static_cast<size_t>(x)].y, high.y + half);
    EXPECT_LT(link->ParticleEndPos[static_cast<size_t>(x)].y, 1280);
  }
  EXPECT_FALSE(link->Background->activeSelf());
}

}  // namespace
}  // namespace sl::test

namespace sl::test {
namespace {

// The plain rules on levels (0 empty): each column closes its gaps from the
// bottom up without touching its neighbours, and the refill takes the cells left empty.
TEST(LinkGridTest, TilesFallIntoTheGapsBelowThemAndTheRefillTakesTheCellsLeftEmpty) {
  struct Case {
    const char* what;
    std::vector<int> column, after;  // bottom first
    int falls;
  };
  const Case cases[] = {
      {"no gap", {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
      {"gap at the bottom", {0, 2, 3, 4}, {2, 3, 4, 0}, 3},
      {"two gaps apart", {1, 0, 2, 0}, {1, 2, 0, 0}, 1},
      {"two gaps together", {1, 0, 0, 3}, {1, 3, 0, 0}, 1},
      {"gap at the top only", {1, 2, 3, 0}, {1, 2, 3, 0}, 0},
      {"empty column", {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkGrid<int> grid;
    grid.Resize({2, 4});
    for (int y = 0; y < 4; ++y) {
      grid.Set({0, y}, 9);
      grid.Set({1, y}, c.column[static_cast<size_t>(y)]);
    }
    std::vector<std::pair<Vector2Int, Vector2Int>> falls;
    EXPECT_EQ(grid.Fall([&](int, Vector2Int from, Vector2Int to) { falls.emplace_back(from, to); }), c.falls);
    ASSERT_EQ(static_cast<int>(falls.size()), c.falls);
    for (const auto& [from, to] : falls) {
      EXPECT_EQ(from.x, 1);
      EXPECT_EQ(to.x, 1);
      EXPECT_LT(to.y, from.y);
    }
    std::vector<Vector2Int> filled;
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(grid.Get({0, y}), 9);
      EXPECT_EQ(grid.Get({1, y}), c.after[static_cast<size_t>(y)]) << y;
      if (c.after[static_cast<size_t>(y)] == 0) filled.push_back({1, y});
    }
    std::vector<Vector2Int> refilled;
    grid.Refill([&](Vector2Int cell) { refilled.push_back(cell); });
    EXPECT_EQ(refilled, filled);  // bottom up
  }
}

TEST(LinkGridTest, FallsComeRowByRowFromTheBottomAndChainsStopAtTheHighestLevel) {
  // Columns bottom first: {_, 1, 2} and {_, 3, 4}.
  LinkGrid<int> grid;
  grid.Resize({2, 3});
  for (int y = 1; y < 3; ++y) {
    grid.Set({0, y}, y);
    grid.Set({1, y}, 2 + y);
  }
  std::vector<int> order;
  grid.Fall([&](int level, Vector2Int, Vector2Int) { order.push_back(level); });
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(grid.Get({5, 5}), 0);  // outside reads as empty

  EXPECT_TRUE(LinkRules::Adjacent({2, 2}, {2, 3}));
  EXPECT_TRUE(LinkRules::Adjacent({2, 2}, {1, 2}));
  EXPECT_FALSE(LinkRules::Adjacent({2, 2}, {3, 3}));
  EXPECT_FALSE(LinkRules::Adjacent({2, 2}, {2, 4}));
  EXPECT_FALSE(LinkRules::Adjacent({2, 2}, {2, 2}));
  struct Chain {
    int level, length, made;
  };
  for (Chain c : {Chain{2, 3, 4}, Chain{1, 1, 1}, Chain{GameConst::kMaxLevel - 1, 3, GameConst::kMaxLevel},
                  Chain{GameConst::kMaxLevel, 2, GameConst::kMaxLevel}})
    EXPECT_EQ(LinkRules::ChainLevel(c.level, c.length), c.made) << c.level << " x" << c.length;
}

}  // namespace
}  // namespace sl::test
