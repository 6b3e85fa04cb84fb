// Merge board rules: the four moves on single lines and whole boards, the
// move and merge counters, the 20-step spawn cycle, the jam test, and the
// scene builder's handling of its data.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "board/MergeGrid.h"
#include "tests/board_fixture.h"

namespace sl::test {
namespace {

enum class Dir { Left, Right, Up, Down };

const char* Name(Dir d) {
  switch (d) {
    case Dir::Left: return "left";
    case Dir::Right: return "right";
    case Dir::Up: return "up";
    case Dir::Down: return "down";
  }
  return "?";
}

// Cell i of a line counted from the wall of a move in direction d; the line
// is row 2 for the horizontal moves and column 1 for the vertical ones.
Vector2Int LineCell(Dir d, int i) {
  switch (d) {
    case Dir::Left: return {i, 2};
    case Dir::Right: return {3 - i, 2};
    case Dir::Down: return {1, i};
    case Dir::Up: return {1, 3 - i};
  }
  return {};
}

MergeGrid::Move GridMove(Dir d) {
  switch (d) {
    case Dir::Left: return MergeGrid::Move::Left;
    case Dir::Right: return MergeGrid::Move::Right;
    case Dir::Up: return MergeGrid::Move::Up;
    case Dir::Down: return MergeGrid::Move::Down;
  }
  return MergeGrid::Move::Left;
}

// A plain 4x4 grid from rows given from the top, as the fixture's Layout takes them.
MergeGrid GridOf(const std::vector<std::string>& rows) {
  MergeGrid grid({4, 4});
  const int top = static_cast<int>(rows.size()) - 1;
  for (int r = 0; r <= top; ++r) {
    std::istringstream in(rows[static_cast<size_t>(r)]);
    std::string cell;
    for (int x = 0; in >> cell; ++x)
      if (cell != "_") grid.SetLevel({x, top - r}, std::stoi(cell));
  }
  return grid;
}

std::vector<std::string> RowsOf(const MergeGrid& grid) {
  std::vector<std::string> rows;
  for (int y = grid.Size().y - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < grid.Size().x; ++x) {
      if (x) row += ' ';
      row += grid.Level({x, y}) ? std::to_string(grid.Level({x, y})) : "_";
    }
    rows.push_back(row);
  }
  return rows;
}

int Merges(const std::vector<MergeGrid::Step>& steps) {
  int n = 0;
  for (const MergeGrid::Step& s : steps) n += s.merge ? 1 : 0;
  return n;
}

void Apply(Game2048Manager& board, Dir d) {
  switch (d) {
    case Dir::Left: board.LeftMove(); break;
    case Dir::Right: board.RightMove(); break;
    case Dir::Up: board.UpMove(); break;
    case Dir::Down: board.DownMove(); break;
  }
}

class BoardRulesTest : public BoardTest {
 protected:
  // Puts a line given from the wall outward ("_ 1 1 2") onto an empty board.
  void PlaceLine(Dir d, const std::string& line) {
    board->ClearGrid();
    std::istringstream in(line);
    std::string cell;
    for (int i = 0; in >> cell; ++i)
      if (cell != "_") board->SpawnGrid(std::stoi(cell), LineCell(d, i));
  }
  // The line from the wall outward, with the levels after the swipe.
  std::string ReadLine(Dir d) const {
    std::string out;
    for (int i = 0; i < 4; ++i) {
      const BasicBlock* b = board->GetBlock(LineCell(d, i));
      if (i) out += ' ';
      out += b ? std::to_string(b->TargetNumber) : "_";
    }
    return out;
  }
  // The same line of a plain grid.
  static std::string ReadLine(const MergeGrid& grid, Dir d) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
      const int level = grid.Level(LineCell(d, i));
      if (i) out += ' ';
      out += level ? std::to_string(level) : "_";
    }
    return out;
  }
};

int CountTiles(const std::string& line) {
  std::istringstream in(line);
  int n = 0;
  for (std::string cell; in >> cell;) n += cell != "_" ? 1 : 0;
  return n;
}

struct LineCase {
  const char* before;
  const char* after;
  int moves;
  int merges;
};

// Lines written from the wall outward; numbers are levels.
const LineCase kLineCases[] = {
    {"1 1 1 1", "2 2 _ _", 3, 2},
    {"1 1 2 _", "2 2 _ _", 2, 1},  // the new 2 does not merge with the old one
    {"_ 1 1 2", "2 2 _ _", 3, 1},  // no gap left between the merge and the tile behind it
    {"1 _ 1 _", "2 _ _ _", 1, 1},
    {"1 1 _ 1", "2 1 _ _", 2, 1},
    {"3 3 3 _", "4 3 _ _", 2, 1},  // the pair nearest the wall merges
    {"1 2 3 4", "1 2 3 4", 0, 0},
    {"1 1 2 2", "2 3 _ _", 3, 2},
    {"2 1 1 _", "2 2 _ _", 1, 1},  // a merge result does not merge again
    {"2 2 1 1", "3 2 _ _", 3, 2},
    {"_ _ _ 1", "1 _ _ _", 1, 0},
    {"_ 2 _ 2", "3 _ _ _", 2, 1},
    {"_ _ _ _", "_ _ _ _", 0, 0},
    {"5 _ 4 4", "5 5 _ _", 2, 1},
    {"30 30 _ _", "30 30 _ _", 0, 0},  // the highest level merges no further
    {"29 29 30 _", "30 30 _ _", 2, 1},
};

// Every case on the plain grid, and on the board, whose tiles' targets and counters follow the grid's steps.
TEST_F(BoardRulesTest, LinesMoveAndMergeTowardTheirWallInEveryDirection) {
  std::vector<MergeGrid::Step> steps;
  for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down})
    for (const LineCase& c : kLineCases) {
      SCOPED_TRACE(std::string(Name(d)) + ": " + c.before);
      PlaceLine(d, c.before);
      MergeGrid grid = board->Rules();
      ASSERT_EQ(ReadLine(grid, d), ReadLine(d));
      grid.Slide(GridMove(d), steps);
      EXPECT_EQ(ReadLine(grid, d), c.after);
      EXPECT_EQ(static_cast<int>(steps.size()), c.moves);
      EXPECT_EQ(Merges(steps), c.merges);
      Apply(*board, d);
      EXPECT_EQ(ReadLine(board->Rules(), d), c.after);
      EXPECT_EQ(ReadLine(d), c.after);
      EXPECT_EQ(board->MoveCount(), c.moves);
      EXPECT_EQ(board->MergeCount(), c.merges);
      // Nothing leaves the line.
      EXPECT_EQ(TileCount(), CountTiles(c.after));
      board->SetCountsForTesting(0, 0);  // the tiles never heard of this swipe
    }
}

TEST_F(BoardRulesTest, LinesOfAWholeBoardMoveIndependently) {
  struct BoardCase {
    Dir dir;
    std::vector<std::string> after;
    int moves, merges;
  };
  const std::vector<std::string> before = {
      "1 1 2 2",
      "_ 3 _ 3",
      "4 4 4 4",
      "1 2 3 4",
  };
  const BoardCase cases[] = {
      {Dir::Left, {"2 3 _ _", "4 _ _ _", "5 5 _ _", "1 2 3 4"}, 3 + 2 + 3, 2 + 1 + 2},
      {Dir::Right, {"_ _ 2 3", "_ _ _ 4", "_ _ 5 5", "1 2 3 4"}, 3 + 1 + 3, 2 + 1 + 2},
      {Dir::Up, {"1 1 2 2", "4 3 4 3", "1 4 3 5", "_ 2 _ _"}, 2 + 0 + 2 + 1, 0 + 0 + 0 + 1},
      {Dir::Down, {"_ 1 _ _", "1 3 2 2", "4 4 4 3", "1 2 3 5"}, 1 + 0 + 1 + 3, 0 + 0 + 0 + 1},
  };
  std::vector<MergeGrid::Step> steps;
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(Name(c.dir));
    MergeGrid grid = GridOf(before);
    grid.Slide(GridMove(c.dir), steps);
    EXPECT_EQ(RowsOf(grid), c.after);
    EXPECT_EQ(static_cast<int>(steps.size()), c.moves);
    EXPECT_EQ(Merges(steps), c.merges);
    Layout(before);
    Apply(*board, c.dir);
    EXPECT_EQ(Rows(true), c.after);
    EXPECT_EQ(board->MoveCount(), c.moves);
    EXPECT_EQ(board->MergeCount(), c.merges);
    board->SetCountsForTesting(0, 0);
  }
}

TEST_F(BoardRulesTest, TargetsOfAMoveAreSetAndTheShownLayoutWaitsForTheTiles) {
  Layout({"_ _ _ _", "_ _ _ _", "_ 1 1 2", "_ _ _ _"});
  BasicBlock* a = board->GetBlock({1, 1});
  BasicBlock* b = board->GetBlock({2, 1});
  BasicBlock* c = board->GetBlock({3, 1});
  board->LeftMove();
  // a slides to the wall, b merges into a on its way, c slides behind them.
  EXPECT_EQ(a->TargetGrid, Vector2Int(0, 1));
  EXPECT_EQ(a->TargetNumber, 2);
  EXPECT_TRUE(a->Merged());
  EXPECT_EQ(b->TargetGrid, Vector2Int(0, 1));
  EXPECT_TRUE(b->Dispear());
  EXPECT_EQ(c->TargetGrid, Vector2Int(1, 1));
  EXPECT_FALSE(c->Merged());
  // Every tile is still shown where it was until the move is announced.
  EXPECT_EQ(a->Grid, Vector2Int(1, 1));
  EXPECT_EQ(b->Grid, Vector2Int(2, 1));
  EXPECT_EQ(c->Grid, Vector2Int(3, 1));
  EXPECT_EQ(board->GetBlock({0, 1}), a);
  EXPECT_EQ(board->GetBlock({1, 1}), c);
  EXPECT_EQ(board->GetBlock({2, 1}), nullptr);
}

TEST_F(BoardRulesTest, EveryTwentiethSpawnedTileOfAGameHasLevelTwo) {
  board->StartGame();  // spawns tiles 1 and 2
  ASSERT_EQ(TileCount(), 2);
  std::vector<int> levels;
  for (int spawned = 3; spawned <= 41; ++spawned) {
    board->ClearGrid();
    board->RandomSpawnGrid(1);
    ASSERT_EQ(TileCount(), 1);
    levels.push_back(board->BasicBlockPool.GetAllWithState(true)[0]->Number);
  }
  for (int spawned = 3; spawned <= 41; ++spawned) {
    SCOPED_TRACE("tile " + std::to_string(spawned));
    EXPECT_EQ(levels[static_cast<size_t>(spawned - 3)], spawned % 20 == 0 ? 2 : 1);
  }

  // The cycle starts again with every game.
  for (int i = 0; i < 7; ++i) board->RandomSpawnGrid(1);
  board->ClearGrid();
  board->StartGame();
  for (int spawned = 3; spawned <= 20; ++spawned) {
    board->ClearGrid();
    board->RandomSpawnGrid(1);
    EXPECT_EQ(board->BasicBlockPool.GetAllWithState(true)[0]->Number, spawned == 20 ? 2 : 1) << spawned;
  }
}

TEST_F(BoardRulesTest, SpawningIsLimitedByTheEmptyCellsAndAdvancesTheCycleOncePerTile) {
  board->StartGame();  // tiles 1 and 2
  board->ClearGrid();
  // Fill every cell but one by hand: laid tiles do not count.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      if (!(x == 3 && y == 3)) board->SpawnGrid(5, {x, y});
  board->RandomSpawnGrid(2);  // one cell left: tile 3 only
  EXPECT_EQ(TileCount(), 16);
  EXPECT_EQ(board->GetBlock({3, 3})->Number, 1);
  const int inUse = TilesInUse();
  board->RandomSpawnGrid(2);  // a full board spawns nothing
  EXPECT_EQ(TilesInUse(), inUse);

  for (int spawned = 4; spawned <= 20; ++spawned) {
    board->ClearGrid();
    board->RandomSpawnGrid(1);
    EXPECT_EQ(board->BasicBlockPool.GetAllWithState(true)[0]->Number, spawned == 20 ? 2 : 1) << spawned;
  }
}

TEST_F(BoardRulesTest, SpawnedTilesLandOnlyInEmptyCellsAndSpreadOverThem) {
  std::vector<int> hits(16, 0);
  for (int round = 0; round < 400; ++round) {
    Layout({"1 _ 1 _", "_ 1 _ 1", "1 _ 1 _", "_ 1 _ 1"});
    std::vector<bool> laid(16);
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) laid[static_cast<size_t>(x * 4 + y)] = board->GetBlock({x, y}) != nullptr;
    board->RandomSpawnGrid(1);
    ASSERT_EQ(TileCount(), 9);  // a spawn into a laid cell would have replaced a tile
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        if (board->GetBlock({x, y}) && !laid[static_cast<size_t>(x * 4 + y)]) ++hits[static_cast<size_t>(x * 4 + y)];
  }
  int reached = 0;
  for (int h : hits) {
    reached += h > 0 ? 1 : 0;
    EXPECT_TRUE(h == 0 || h > 20) << h;  // about 50 each
  }
  EXPECT_EQ(reached, 8);
}

TEST_F(BoardRulesTest, JamTestNeedsAFullBoardWithoutEqualNeighbours) {
  struct JamCase {
    const char* what;
    std::vector<std::string> rows;
    bool jammed;
  };
  const JamCase cases[] = {
      {"full, no equal neighbours", {"1 2 1 2", "2 1 2 1", "1 2 1 2", "2 1 2 1"}, true},
      {"one empty cell", {"1 2 1 2", "2 1 2 1", "1 2 _ 2", "2 1 2 1"}, false},
      {"empty corner", {"1 2 1 2", "2 1 2 1", "1 2 1 2", "2 1 2 _"}, false},
      {"horizontal pair", {"1 2 1 2", "2 1 2 1", "1 2 1 2", "2 1 1 3"}, false},
      {"vertical pair", {"1 2 1 2", "2 1 2 1", "1 2 1 3", "2 1 2 3"}, false},
      {"pair on the top edge", {"4 4 1 2", "2 1 2 1", "1 2 1 2", "2 1 2 1"}, false},
      {"pair on the right edge", {"1 2 1 5", "2 1 2 5", "1 2 1 2", "2 1 2 1"}, false},
      {"equal tiles only diagonal", {"3 4 3 4", "4 3 4 3", "3 4 3 4", "4 3 4 3"}, true},
      {"a pair at the highest level", {"1 2 1 2", "2 1 2 1", "1 2 1 2", "2 1 30 30"}, true},
      {"empty board", {"_ _ _ _", "_ _ _ _", "_ _ _ _", "_ _ _ _"}, false},
  };
  for (const JamCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GridOf(c.rows).IsJammed(), c.jammed);
    Layout(c.rows);
    EXPECT_EQ(board->IsGameFail(), c.jammed);
  }
}

TEST_F(BoardRulesTest, ABoardWithoutColumnsCountsAsJammed) {
  EXPECT_TRUE(MergeGrid({0, 4}).IsJammed());
  board->GridSize = {0, 4};
  board->Initialize();
  EXPECT_TRUE(board->IsGameFail());
  board->RandomSpawnGrid(2);  // nowhere to go
  EXPECT_EQ(TilesInUse(), 0);
}

TEST_F(BoardRulesTest, GridPositionsFollowTheStartAndPitch) {
  // A start and pitch of its own, so the shipped layout can change.
  board->GridStartPosition = {120, 140};
  board->GridDistance = 160;
  EXPECT_EQ(board->GridToPosition({0, 0}), Vector3(120, 140, 0));
  EXPECT_EQ(board->GridToPosition({3, 0}), Vector3(600, 140, 0));
  EXPECT_EQ(board->GridToPosition({2, 3}), Vector3(440, 620, 0));
  board->SpawnGrid(1, {2, 3});
  EXPECT_EQ(board->GetBlock({2, 3})->gameObject().localPosition(), Vector3(440, 620, 0));
  EXPECT_EQ(board->GetBlock({2, 3})->gameObject().parent(), board->Container);
}

// The builder refuses data it cannot build from, says which field is wrong and builds nothing.
class BoardSceneDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    ASSERT_TRUE(Assets::ReadText("scene/Board.json", text));
    shipped = nlohmann::json::parse(text);
  }
  nlohmann::json shipped;
};

TEST_F(BoardSceneDataTest, ShippedDataBuildsTheBoardObjects) {
  Scene scene;
  std::string error;
  ASSERT_TRUE(BuildBoardScene(scene, shipped, error)) << error;
  scene.Load();
  GameObject* boardObj = scene.Find("Board");
  ASSERT_NE(boardObj, nullptr);
  auto* board = boardObj->GetComponent<Game2048Manager>();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(Game2048Manager::Instance, board);
  EXPECT_EQ(board->GridSize, Vector2Int(4, 4));
  EXPECT_EQ(board->Container, scene.Find("Board/Container"));
  EXPECT_FALSE(board->Container->activeSelf());  // shown when a game starts
  EXPECT_FLOAT_EQ(board->CheckDistance, 1600);
  EXPECT_NE(scene.Find("Board/Background/Cell_3_3"), nullptr);
  // Board and its cells fit the 720x1280 surface.
  const Vector3 low = board->GridToPosition({0, 0}), high = board->GridToPosition({3, 3});
  EXPECT_GE(low.x - board->GridDistance / 2, 0);
  EXPECT_LE(high.x + board->GridDistance / 2, 720);
  EXPECT_GE(low.y - board->GridDistance / 2, 0);
  EXPECT_LE(high.y + board->GridDistance / 2, 1280);
}

TEST_F(BoardSceneDataTest, BadDataIsRefusedWithTheFieldNamed) {
  struct BadCase {
    const char* field;  // expected in the message
    std::function<void(nlohmann::json&)> spoil;
  };
  const BadCase cases[] = {
      {"GridSize", [](nlohmann::json& d) { d["GridSize"] = {5, 4}; }},
      {"GridSize", [](nlohmann::json& d) { d["GridSize"] = "4x4"; }},
      {"GridSize", [](nlohmann::json& d) { d.erase("GridSize"); }},
      {"GridStartPosition", [](nlohmann::json& d) { d["GridStartPosition"] = {1}; }},
      {"GridDistance", [](nlohmann::json& d) { d["GridDistance"] = -160; }},
      {"GridDistance", [](nlohmann::json& d) { d["GridDistance"] = 0; }},
      {"CheckDistance", [](nlohmann::json& d) { d["CheckDistance"] = "far"; }},
      {"CheckDistance", [](nlohmann::json& d) { d["CheckDistance"] = -1; }},
      {"GridSise", [](nlohmann::json& d) { d["GridSise"] = {4, 4}; }},
      {"Block", [](nlohmann::json& d) { d["Block"] = 3; }},
      {"Block.LabelColor", [](nlohmann::json& d) { d["Block"]["LabelColor"] = "red"; }},
      {"Block.FaceSize", [](nlohmann::json& d) { d["Block"]["FaceSize"] = {0, 148}; }},
      {"Block.LabelFontSize", [](nlohmann::json& d) { d["Block"].erase("LabelFontSize"); }},
      {"merge", [](nlohmann::json& d) { d["Block"]["Animator"]["parameters"] = nlohmann::json::array(); }},
      {"Block.Animator", [](nlohmann::json& d) { d["Block"]["Animator"]["states"] = 7; }},
      {"Background.CellColor", [](nlohmann::json& d) { d["Background"]["CellColor"] = 12; }},
      {"board data", [](nlohmann::json& d) { d = nlohmann::json::array(); }},
  };
  for (const BadCase& c : cases) {
    nlohmann::json data = shipped;
    c.spoil(data);
    SCOPED_TRACE(data.dump().substr(0, 120));
    Scene scene;
    std::string error;
    EXPECT_FALSE(BuildBoardScene(scene, data, error));
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
    EXPECT_EQ(scene.Find("Board"), nullptr);
  }
}

}  // namespace
}  // namespace sl::test
