// The link board's test scene: balance constants and the battle from the
// shipped scene data, the swipe and link boards built by their scene
// builders, a preference store in a fresh folder. A game on the link board
// starts as in the game: the board choice is "Link" and the battle starts
// the board 0.1 s after the game. Helpers lay out levels from text, read them
// back, inject drags through cells and step frames at the fixed headless step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameScene.h"
#include "battle/BattleGameManager.h"
#include "battle/BattleScene.h"
#include "board/BoardScene.h"
#include "core/GameEvent.h"
#include "core/ParamPool.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkBoardScene.h"
#include "linkboard/LinkGameManager.h"
#include "model/GameConst.h"
#include "model/Model.h"
#include "platform/Assets.h"
#include "platform/FileSystem.h"
#include "platform/Input.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "tests/TestSupport.h"
#include "ui/UIManager.h"

namespace sl::test {

class LinkBoardTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    test::ResetGameState();
    ParamPool::ClearAllForTesting();
    Random::InitState(20261223);
    DataFolder::SetPath(mDir.path());
    mStore = std::make_unique<PreferenceStore>(mDir.file("prefs.json"));
    PlayerPrefs::Bind(mStore.get());
    mScene = std::make_unique<Scene>();
    mScene->MakeCurrent();
    std::string text, error;
    ASSERT_TRUE(Assets::ReadText("scene/GameConst.json", text));
    auto& constants = mScene->CreateObject("GameConst").AddComponent<GameConst>();
    ASSERT_TRUE(constants.LoadFromJson(nlohmann::json::parse(text), error)) << error;
    ASSERT_TRUE(BuildBattleScene(*mScene, error)) << error;
    mScene->CreateObject("UIRoot").AddComponent<UIManager>();
    ASSERT_TRUE(BuildBoardScene(*mScene, error)) << error;
    ASSERT_TRUE(BuildLinkBoardScene(*mScene, error)) << error;
    HandBoardsToBattle(*mScene);
    mScene->Load();
    Model::Instance().Initialize();
    battle = BattleGameManager::Instance;
    board = LinkGameManager::Instance;
    ASSERT_NE(battle, nullptr);
    ASSERT_NE(board, nullptr);
    battle->Initialize();  // initialises both boards
  }

  void TearDown() override {
    mScene.reset();
    test::ResetGameState();
    PlayerPrefs::Bind(nullptr);
  }

  // A game on the link board, its tiles popped in.
  void StartLinkGame() {
    BoardChoice::SetLink(true);
    battle->StartGame();
    Step(7);
    ASSERT_TRUE(board->GameOn);
    Settle();
  }

  // Relabels the tiles row by row from the top, levels separated by spaces: {"1 2 3 4 1", ...}.
  void Layout(const std::vector<std::string>& rows) {
    const int top = static_cast<int>(rows.size()) - 1;
    ASSERT_EQ(static_cast<int>(rows.size()), board->GridSize.y);
    for (int r = 0; r <= top; ++r) {
      std::istringstream in(rows[static_cast<size_t>(r)]);
      std::string cell;
      for (int x = 0; in >> cell; ++x) {
        LinkBlock* tile = board->GetBlock({x, top - r});
        ASSERT_NE(tile, nullptr) << x << "," << top - r;
        tile->Initialize(std::stoi(cell), {x, top - r});
      }
    }
  }

  // The levels row by row from the top, "_" for an empty cell.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = board->GridSize.y - 1; y >= 0; --y) {
      std::string row;
      for (int x = 0; x < board->GridSize.x; ++x) {
        const LinkBlock* b = board->GetBlock({x, y});
        if (x) row += ' ';
        row += b ? std::to_string(b->Number()) : "_";
      }
      rows.push_back(row);
    }
    return rows;
  }

  int TilesInUse() const { return static_cast<int>(board->LinkBlockPool().GetAllWithState(true).size()); }
  int ID(Vector2Int cell) const {
    const LinkBlock* b = board->GetBlock(cell);
    return b ? b->ID() : -1;
  }

  // Screen position of a cell's centre: board space is surface pixels.
  Vector2 At(Vector2Int cell) const {
    const Vector3 p = board->GridToPosition(cell);
    return {p.x, p.y};
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) mScene->Step(kFrame);
  }
  // Steps until the board is at rest and its tiles have popped in (at most two seconds).
  void Settle() {
    Step();
    for (int i = 0; i < 120 && !board->IsAtRest(); ++i) Step();
    Step(static_cast<int>(board->BlockSpawnTime / kFrame) + 2);
  }

  // Presses on the first cell, moves through the others a frame each; releases unless told not to.
  void Drag(const std::vector<Vector2Int>& cells, bool release = true) {
    Input::InjectPointerDown(At(cells.front()));
    Step();
    for (size_t i = 1; i < cells.size(); ++i) {
      Input::InjectPointerMove(At(cells[i]));
      Step();
    }
    if (release) Release(cells.back());
  }
  void Release(Vector2Int cell) {
    Input::InjectPointerUp(At(cell));
    Step();
  }

  // Every cell holds a tile in use that knows its cell and stands on it.
  void ExpectConsistent() {
    for (int x = 0; x < board->GridSize.x; ++x)
      for (int y = 0; y < board->GridSize.y; ++y) {
        const LinkBlock* b = board->GetBlock({x, y});
        ASSERT_NE(b, nullptr) << x << "," << y;
        EXPECT_TRUE(b->isUsing()) << x << "," << y;
        EXPECT_EQ(b->Grid(), (Vector2Int{x, y}));
        EXPECT_EQ(b->transform().localPosition(), board->GridToPosition({x, y})) << x << "," << y;
      }
    EXPECT_EQ(TilesInUse(), board->GridSize.x * board->GridSize.y);
    EXPECT_EQ(board->GridBlockCount(), board->GridSize.x * board->GridSize.y);
  }

  TempDir mDir;
  std::unique_ptr<PreferenceStore> mStore;
  std::unique_ptr<Scene> mScene;
  BattleGameManager* battle = nullptr;
  LinkGameManager* board = nullptr;
};

}  // namespace sl::test
