// The swipe board's test scene: balance constants from the shipped scene
// data, the board built by its scene builder, a preference store in a fresh
// folder, and a driver that reads the swipe each frame as the battle does
// during a countdown. With `withBattle` the shipped battle drives the board
// instead, as in the game. Helpers lay out tiles from text, read the layout
// back, inject drags and step frames at the fixed headless step.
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
#include "board/BasicBlock.h"
#include "board/BoardScene.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "core/ParamPool.h"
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

// Calls the board's per-frame swipe step, as the battle does while a round's countdown runs.
class SwipeDriver : public Component {
 public:
  bool enabledSwipe = true;

 protected:
  void Update() override {
    if (enabledSwipe && Game2048Manager::Instance) Game2048Manager::Instance->CheckSwipe();
  }
};

class BoardTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    test::ResetGameState();
    ParamPool::ClearAllForTesting();
    Random::InitState(20240611);
    DataFolder::SetPath(mDir.path());
    OpenStore();
    ASSERT_NO_FATAL_FAILURE(BuildScene());
  }

  void TearDown() override {
    mScene.reset();
    test::ResetGameState();
    PlayerPrefs::Bind(nullptr);
  }

  // The store read afresh from its file, as a new run of the game opens it.
  void OpenStore() {
    PlayerPrefs::Bind(nullptr);
    mStore = std::make_unique<PreferenceStore>(mDir.file("prefs.json"));
    PlayerPrefs::Bind(mStore.get());
  }

  // A new scene as a run of the game builds it; the store is kept.
  void BuildScene(bool withBattle = false) {
    board = nullptr;
    battle = nullptr;
    driver = nullptr;
    mScene.reset();
    mScene = std::make_unique<Scene>();
    mScene->MakeCurrent();
    std::string text, error;
    ASSERT_TRUE(Assets::ReadText("scene/GameConst.json", text));
    auto& constants = mScene->CreateObject("GameConst").AddComponent<GameConst>();
    // The rules are checked at the round time they were written for, not at the tuned balance.
    nlohmann::json values = nlohmann::json::parse(text);
    values["MinRoundTime"] = 10;
    ASSERT_TRUE(constants.LoadFromJson(values, error)) << error;
    if (withBattle) {
      ASSERT_TRUE(BuildBattleScene(*mScene, error)) << error;
      mScene->CreateObject("UIRoot").AddComponent<UIManager>();
    }
    ASSERT_TRUE(BuildBoardScene(*mScene, error)) << error;
    if (!withBattle) driver = &mScene->CreateObject("Driver").AddComponent<SwipeDriver>();
    HandBoardsToBattle(*mScene);
    mScene->Load();
    board = Game2048Manager::Instance;
    ASSERT_NE(board, nullptr);
    if (withBattle) {
      Model::Instance().Initialize();
      battle = BattleGameManager::Instance;
      ASSERT_NE(battle, nullptr);
      battle->SpawnStandard = 4;  // the standard the spawn rules are checked with
      battle->Initialize();  // initialises the board too
    } else {
      board->Initialize();
    }
  }

  // The application stops (the store is flushed) and starts again.
  void Restart() {
    ASSERT_TRUE(mStore->Save());
    OpenStore();
    Model::ResetForTesting();
    ASSERT_NO_FATAL_FAILURE(BuildScene());
  }

  // Replaces the board with a layout given row by row from the top, levels
  // separated by spaces and "_" for an empty cell: {"1 _ _ 2", ...}.
  void Layout(const std::vector<std::string>& rows) {
    board->ClearGrid();
    const int top = static_cast<int>(rows.size()) - 1;
    for (int r = 0; r <= top; ++r) {
      std::istringstream in(rows[static_cast<size_t>(r)]);
      std::string cell;
      for (int x = 0; in >> cell; ++x)
        if (cell != "_") board->SpawnGrid(std::stoi(cell), {x, top - r});
    }
  }

  // The grid row by row from the top, as Layout takes it. With `target` the
  // levels after the swipe in progress, else the levels shown.
  std::vector<std::string> Rows(bool target = false) const {
    std::vector<std::string> rows;
    for (int y = board->GridSize.y - 1; y >= 0; --y) {
      std::string row;
      for (int x = 0; x < board->GridSize.x; ++x) {
        const BasicBlock* b = board->GetBlock({x, y});
        if (x) row += ' ';
        row += b ? std::to_string(target ? b->TargetNumber : b->Number) : "_";
      }
      rows.push_back(row);
    }
    return rows;
  }

  int TileCount() const {
    int n = 0;
    for (int x = 0; x < board->GridSize.x; ++x)
      for (int y = 0; y < board->GridSize.y; ++y) n += board->GetBlock({x, y}) ? 1 : 0;
    return n;
  }
  int TilesInUse() const { return static_cast<int>(board->BasicBlockPool.GetAllWithState(true).size()); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) mScene->Step(kFrame);
  }
  // Steps until both counters are back to 0 (at most two seconds).
  void Settle() {
    Step();
    for (int i = 0; i < 120 && (board->MoveCount() != 0 || board->MergeCount() != 0); ++i) Step();
    Step(8);  // the waiting tiles' delayed calls end too
  }

  // A drag from `from` to `to` in screen pixels: press in one frame, release in the next.
  void Drag(Vector2 from, Vector2 to) {
    Input::InjectPointerDown(from);
    Step();
    Input::InjectPointerMove(to);
    Input::InjectPointerUp(to);
    Step();
  }

  TempDir mDir;
  std::unique_ptr<PreferenceStore> mStore;
  std::unique_ptr<Scene> mScene;
  Game2048Manager* board = nullptr;
  BattleGameManager* battle = nullptr;
  SwipeDriver* driver = nullptr;
};

}  // namespace sl::test
