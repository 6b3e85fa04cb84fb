// The battle's test scene: balance constants and the battle and board
// scenes from the shipped scene data, a bare screen manager, a preference
// store and a data folder in a fresh temporary folder, a seeded generator,
// and the start-up steps that concern the battle. Helpers step frames at
// the fixed headless step, hold the board busy so a round's fight waits,
// put soldiers where a test wants them and record the battle's events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameScene.h"
#include "battle/AnimationEventReceiver.h"
#include "battle/BattleGameManager.h"
#include "battle/BattleScene.h"
#include "battle/Building.h"
#include "battle/Charactor.h"
#include "battle/CharactorEntity.h"
#include "battle/FakePlayer.h"
#include "battle/ParticleManager.h"
#include "battle/RoundSpawnData.h"
#include "battle/SpawnSeris.h"
#include "board/BoardScene.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "core/ParamPool.h"
#include "model/GameConst.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "tests/TestSupport.h"
#include "ui/UIManager.h"

namespace sl::test {

// Everything the battle announces, in order, as short lines ("count 9", "fight", "roundwin", ...).
struct BattleEvents {
  std::vector<std::string> log;
  std::vector<int> countdown;
  int fights = 0, roundWins = 0, fails = 0, successes = 0;

  void Listen() {
    GameEvent::MergeCountDown.Add(this, [this](int n) {
      countdown.push_back(n);
      log.push_back("count " + std::to_string(n));
    });
    GameEvent::StartFight.Add(this, [this] {
      ++fights;
      log.push_back("fight");
    });
    GameEvent::RoundWin.Add(this, [this] {
      ++roundWins;
      log.push_back("roundwin");
    });
    GameEvent::GameFail.Add(this, [this] {
      ++fails;
      log.push_back("fail");
    });
    GameEvent::GameSuccess.Add(this, [this] {
      ++successes;
      log.push_back("success");
    });
  }
};

class BattleTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    test::ResetGameState();
    ParamPool::ClearAllForTesting();
    Random::InitState(20240611);
    AudioPlayer::ClearPlayed();
    Debug::SetSink({});
    Debug::ClearHistory();
    DataFolder::SetPath(mDir.path());
    mStore = std::make_unique<PreferenceStore>(mDir.file("prefs.json"));
    PlayerPrefs::Bind(mStore.get());
    ASSERT_NO_FATAL_FAILURE(BuildScene());
  }

  void TearDown() override {
    mScene.reset();
    test::ResetGameState();
    PlayerPrefs::Bind(nullptr);
  }

  // The scene as start-up leaves it: constants, battle, board, screens, then
  // the models and the battle initialised.
  void BuildScene() {
    mScene = std::make_unique<Scene>();
    mScene->MakeCurrent();
    std::string text, error;
    ASSERT_TRUE(Assets::ReadText("scene/GameConst.json", text));
    auto& constants = mScene->CreateObject("GameConst").AddComponent<GameConst>();
    // The rules are checked at the round time they were written for, not at the tuned balance.
    nlohmann::json values = nlohmann::json::parse(text);
    values["MinRoundTime"] = 10;
    ASSERT_TRUE(constants.LoadFromJson(values, error)) << error;
    ASSERT_TRUE(BuildBattleScene(*mScene, error)) << error;
    ASSERT_TRUE(BuildBoardScene(*mScene, error)) << error;
    ui = &mScene->CreateObject("UIRoot").AddComponent<UIManager>();
    HandBoardsToBattle(*mScene);
    mScene->Load();
    Model::Instance().Initialize();
    gc = GameConst::Instance;
    manager = BattleGameManager::Instance;
    board = Game2048Manager::Instance;
    particles = ParticleManager::Instance;
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(particles, nullptr);
    manager->SpawnStandard = 4;  // the standard the spawn rules are checked with
    manager->Initialize();
    events.Listen();
  }

  GameModel& game() { return Model::Instance().Game(); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) mScene->Step(kFrame);
  }
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }

  // Keeps the board busy (a slide in progress) or lets it rest.
  void HoldBoard(bool bHold) { board->SetCountsForTesting(bHold ? 1 : 0, board->MergeCount()); }

  // Starts a game and runs its countdown out with the board held busy, so the
  // fight waits; the field is then emptied of the random enemies of the ticks.
  void StartAndRunCountdown() {
    manager->StartGame();
    Step(10);  // the board has started
    HoldBoard(true);
    for (int i = 0; i < 60 * 60 && manager->CountDownEnable(); ++i) Step();
    ASSERT_TRUE(manager->FightStart());
    manager->ClearCharactor();
  }
  // Lets the board rest; the fight starts in the next frame.
  void Fight() {
    HoldBoard(false);
    Step();
  }

  // A player soldier of that level, whatever the spawn rules, placed at `pos`.
  Charactor* PlayerAt(int nLevel, Vector3 pos) {
    const int standard = manager->SpawnStandard;
    manager->SpawnStandard = 1;
    manager->SpawnPlayer(nLevel);
    manager->SpawnStandard = standard;
    return Place(manager->LivePlayerDict(), pos);
  }
  Charactor* EnemyAt(int nLevel, Vector3 pos) {
    manager->SpawnEnemy(nLevel);
    return Place(manager->LiveEnemyDict(), pos);
  }
  static Charactor* Place(const BattleGameManager::LiveTable& rTable, Vector3 pos) {
    if (rTable.empty()) return nullptr;
    Charactor* c = rTable.back().second;
    c->transform().SetPosition(pos);
    return c;
  }

  static int AnimState(const Charactor* c) { return c->Entity()->Anim->GetInteger("state"); }
  int Played(const std::string& cue) const {
    int n = 0;
    for (const std::string& p : AudioPlayer::played()) n += p == cue ? 1 : 0;
    return n;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : Debug::history())
      if (l == line) return true;
    return false;
  }

  TempDir mDir;
  std::unique_ptr<PreferenceStore> mStore;
  std::unique_ptr<Scene> mScene;
  GameConst* gc = nullptr;
  BattleGameManager* manager = nullptr;
  Game2048Manager* board = nullptr;
  ParticleManager* particles = nullptr;
  UIManager* ui = nullptr;
  BattleEvents events;
};

}  // namespace sl::test
