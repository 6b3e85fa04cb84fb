// The battle's game and round flow: the countdown and its ticks, the fight
// waiting for the board, empty and one-sided rounds, the jam, win and loss
// with their delayed announcements, pause and leaving, maps, and the scene
// builder's handling of its data.
#include <algorithm>
#include <cmath>

#include "battle/BattleScene.h"
#include "battle/FakePlayerFile.h"
#include "battle/PlayerHp.h"
#include "platform/CueSynth.h"
#include "platform/ParticleSystem.h"
#include "tests/battle_fixture.h"

namespace sl {
namespace {

using test::BattleTest;

class BattleFlowTest : public BattleTest {
 protected:
  // A full board on which no two neighbours match.
  void JamBoard() {
    board->ClearGrid();
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) board->SpawnGrid(1 + (x + y) % 2, {x, y});
    ASSERT_TRUE(board->IsGameFail());
  }
  std::shared_ptr<FakePlayer> SavedRecord() {
    return FakePlayerFile::Load(DataFolder::File(FakePlayerFile::kFileName));
  }
};

TEST_F(BattleFlowTest, TenSecondRoundCountsDownFromTenToZeroOneTickPerSecond) {
  ASSERT_EQ(gc->GetPlayerRoundTime(game().PlayerLevel()), 10);
  manager->StartGame();
  EXPECT_EQ(events.countdown, std::vector<int>{10});
  std::vector<int64_t> tickFrames;
  GameEvent::MergeCountDown.Add(&tickFrames, [&](int) { tickFrames.push_back(mScene->frameCount()); });
  HoldBoard(true);
  Step(10 * 60);
  EXPECT_EQ(events.countdown, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  ASSERT_EQ(tickFrames.size(), 10u);
  for (size_t i = 1; i < tickFrames.size(); ++i) EXPECT_EQ(tickFrames[i] - tickFrames[i - 1], 60) << "tick " << i;
  EXPECT_FALSE(manager->CountDownEnable());
  EXPECT_TRUE(manager->FightStart());
  // Nothing more is counted while the fight waits.
  Step(120);
  EXPECT_EQ(events.countdown.size(), 11u);
}

TEST_F(BattleFlowTest, TimeBeyondAWholeSecondIsDroppedNotCarried) {
  manager->StartGame();
  HoldBoard(true);
  // Frames of 0.9 s: a tick every second frame; carrying the excess would tick in nine of ten.
  for (int i = 0; i < 10; ++i) mScene->Step(0.9f);
  EXPECT_EQ(events.countdown, (std::vector<int>{10, 9, 8, 7, 6, 5}));
}

TEST_F(BattleFlowTest, FightStartsOnlyOnceTheBoardIsAtRest) {
  struct Case {
    int moves, merges;
  };
  for (Case c : {Case{1, 0}, Case{0, 1}, Case{2, 3}}) {
    SCOPED_TRACE(testing::Message() << "moves " << c.moves << " merges " << c.merges);
    ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
    const int before = events.fights;
    PlayerAt(3, {0, 0, -5});
    board->SetCountsForTesting(c.moves, c.merges);
    Step(90);
    EXPECT_EQ(events.fights, before);
    EXPECT_TRUE(manager->FightStart());
    board->SetCountsForTesting(0, board->MergeCount());
    Step(30);
    EXPECT_EQ(events.fights, before + (c.merges ? 0 : 1));
    board->SetCountsForTesting(board->MoveCount(), 0);
    Step();
    EXPECT_EQ(events.fights, before + 1);
    EXPECT_FALSE(manager->FightStart());
    manager->ExitGame();
  }
}

TEST_F(BattleFlowTest, ASwipeHeldWhenTheCountdownEndsIsCarriedOutBeforeTheFight) {
  manager->StartGame();
  Step(10);
  board->ClearGrid();
  board->SpawnGrid(3, {0, 0});
  int moves = 0;
  GameEvent::BlockMove.Add(this, [&] { ++moves; });
  // An up swipe ends while the board settles, just before the countdown runs out.
  while (manager->CountDownTimer() > 1) Step();
  HoldBoard(true);
  Input::InjectPointerDown({300, 100});
  Step();
  Input::InjectPointerMove({300, 400});
  Input::InjectPointerUp({300, 400});
  Step();
  ASSERT_TRUE(board->HasHeldSwipe());
  while (manager->CountDownEnable()) Step();
  ASSERT_TRUE(manager->FightStart());
  PlayerAt(3, {0, 0, -5});
  // At rest the swipe is carried out first; the fight waits until it has settled.
  HoldBoard(false);
  Step();
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(events.fights, 0);
  ASSERT_NE(board->GetBlock({0, 3}), nullptr);
  EXPECT_EQ(board->GetBlock({0, 3})->Number, 3);
  for (int i = 0; i < 60 && events.fights == 0; ++i) Step();
  EXPECT_EQ(events.fights, 1);
  EXPECT_EQ(moves, 1);
}

// The battle reaches a board only through what it was handed: without one,
// rounds go on and the scene's board is never started, paused or tested.
TEST_F(BattleFlowTest, ABattleHandedNoBoardPlaysItsRoundsWithoutTouchingTheScenesBoard) {
  manager->SetBoards({}, nullptr);
  JamBoard();
  manager->StartGame();
  Step(10);
  EXPECT_TRUE(board->GamePause);
  for (int i = 0; i < 60 * 60 && manager->CountDownEnable(); ++i) Step();
  manager->ClearCharactor();
  Step();  // nothing to wait for: the empty fight ends the round at once
  EXPECT_EQ(manager->Round, 2);
  EXPECT_EQ(events.fails, 0);  // the jammed board was not asked
  manager->PauseGame(false);
  EXPECT_TRUE(board->GamePause);
  manager->ExitGame();
}

TEST_F(BattleFlowTest, EmptyRoundGoesStraightToTheNextRound) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  const size_t before = events.countdown.size();
  Fight();
  EXPECT_EQ(events.fights, 0);
  EXPECT_EQ(events.roundWins, 0);
  EXPECT_TRUE(Logged("1回合结束"));
  EXPECT_EQ(manager->Round, 2);
  ASSERT_EQ(events.countdown.size(), before + 1);
  EXPECT_EQ(events.countdown.back(), 10);
  EXPECT_TRUE(manager->CountDownEnable());
  EXPECT_EQ(manager->CountDownTimer(), 10);
  // Round 2's chance is computed with round 1 and the play count of this game.
  EXPECT_EQ(manager->EnemySpawnProbility(), gc->GetEnemySpawnProbility(game().PlayCount(), 1));
  // The ended round joined the recording.
  EXPECT_EQ(manager->PlayerSpawnSeris()->RoundSpawnDataList.size(), 1u);
}

TEST_F(BattleFlowTest, OneSidedRoundRaisesStartFightThenRoundWinInTheSameFrame) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  PlayerAt(3, {0, 0, -5});
  events.log.clear();
  Fight();
  EXPECT_EQ(events.log, (std::vector<std::string>{"fight", "roundwin"}));
  EXPECT_TRUE(manager->LivePlayerDict().front().second->ThinkEnable());
}

TEST_F(BattleFlowTest, TwoSidedRoundRaisesNoRoundWinAtTheStart) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  PlayerAt(3, {0, 0, -5});
  EnemyAt(3, {0, 0, 5});
  events.log.clear();
  Fight();
  EXPECT_EQ(events.log, std::vector<std::string>{"fight"});
}

TEST_F(BattleFlowTest, JammedBoardLosesAtTheEndOfTheRound) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  ASSERT_NO_FATAL_FAILURE(JamBoard());
  ui->HudClickedEnable = false;
  Fight();
  EXPECT_TRUE(Logged("1回合结束"));
  EXPECT_EQ(events.fails, 1);
  EXPECT_TRUE(manager->GamePause);
  EXPECT_EQ(manager->Round, 1);
  EXPECT_EQ(Played("Fail"), 1);
  EXPECT_EQ(Played("Defeat"), 1) << "a jammed board is a defeat too";
  EXPECT_TRUE(board->GamePause);
  EXPECT_EQ(board->GetBlock({0, 0}), nullptr);  // the board was emptied
  // The game, ended in round 1, joined the record without rounds and was written.
  auto saved = SavedRecord();
  ASSERT_EQ(saved->SpawnRecord.size(), 1u);
  EXPECT_TRUE(saved->SpawnRecord[0]->RoundSpawnDataList.empty());
  // The heads-up buttons come back 2 s later.
  Step(119);
  EXPECT_FALSE(ui->HudClickedEnable);
  Step();
  EXPECT_TRUE(ui->HudClickedEnable);
  EXPECT_EQ(events.fails, 1);
}

TEST_F(BattleFlowTest, LastDeathOfARoundRunsTheJamTestInsideTheHit) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  ASSERT_NO_FATAL_FAILURE(JamBoard());
  Charactor* player = PlayerAt(5, {0, 0, -3});
  Charactor* enemy = EnemyAt(2, {0, 0, 3});
  Fight();
  // The player kills the enemy; its death ends the round and the jam loses the game.
  for (int i = 0; i < 600 && events.fails == 0; ++i) Step();
  EXPECT_EQ(events.fails, 1);
  EXPECT_FALSE(player->isUsing());
  EXPECT_FALSE(enemy->isUsing());
  EXPECT_TRUE(manager->LivePlayerDict().empty());
  EXPECT_EQ(manager->PlayerSpawnCounter(), 0);
}

TEST_F(BattleFlowTest, EnemyBaseFallingWinsAndAnnouncesOneAndAHalfSecondsLater) {
  manager->StartGame();
  Step(10);
  PlayerAt(3, {0, 0, -5});
  ui->HudClickedEnable = false;
  manager->EnemyBuilding->OnAttack(manager->EnemyBuilding->Hp());
  EXPECT_TRUE(manager->GamePause);
  EXPECT_EQ(manager->WinCount(), 1);
  EXPECT_TRUE(manager->LivePlayerDict().empty());
  EXPECT_EQ(Played("Win"), 1);
  EXPECT_TRUE(board->GamePause);
  for (ParticleSystem* win : particles->WinParticleArray) EXPECT_TRUE(win->isPlaying());
  EXPECT_EQ(SavedRecord()->SpawnRecord.size(), 1u);
  EXPECT_EQ(events.successes, 0);
  Step(89);
  EXPECT_EQ(events.successes, 0);
  EXPECT_FALSE(ui->HudClickedEnable);
  Step();
  EXPECT_EQ(events.successes, 1);
  EXPECT_TRUE(ui->HudClickedEnable);
  // A second ending of the same game changes nothing.
  manager->PlayerBuilding->OnAttack(100000);
  manager->GameSuccess();
  Step(200);
  EXPECT_EQ(events.fails, 0);
  EXPECT_EQ(events.successes, 1);
  EXPECT_EQ(manager->WinCount(), 1);
}

TEST_F(BattleFlowTest, EachMomentOfTheBattleHasItsOwnCueAndTheSoundSwitchMutesThemAll) {
  // The cues of the battle, in order: "win" and "lose" games.
  auto cues = [] {
    std::vector<std::string> battle;
    for (const std::string& c : AudioPlayer::played())
      if (c != "Merge" && c != "WaterBubble") battle.push_back(c);
    return battle;
  };
  struct Case {
    bool win;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {true, {"RoundStart", "FightStart", "BaseHit", "Victory", "Win", "BaseHit", "RoundStart"}},
      {false, {"RoundStart", "FightStart", "BaseHit", "Defeat", "Fail", "BaseHit", "RoundStart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.win ? "win" : "lose");
    AudioPlayer::ClearPlayed();
    ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
    PlayerAt(3, {0, 0, -5});
    Fight();
    Building& base = c.win ? *manager->EnemyBuilding : *manager->PlayerBuilding;
    base.OnAttack(1);
    base.OnAttack(base.Hp());
    base.OnAttack(1);  // after the end: a hit, no second collapse
    Step(200);
    manager->StartGame();
    EXPECT_EQ(cues(), c.expected);
  }
  // Muted, nothing of it is heard.
  AudioPlayer::ClearPlayed();
  AudioPlayer::SetMute(true);
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  PlayerAt(3, {0, 0, -5});
  Fight();
  manager->EnemyBuilding->OnAttack(1);
  manager->EnemyBuilding->OnAttack(manager->EnemyBuilding->Hp());
  AudioPlayer::SetMute(false);
  EXPECT_TRUE(AudioPlayer::played().empty());
  // Every cue the battle asks for is one the front ends make.
  for (const char* cue : {"RoundStart", "FightStart", "BaseHit", "Victory", "Defeat"})
    EXPECT_FALSE(CueSynth::Synthesize(cue).empty()) << cue;
}

TEST_F(BattleFlowTest, WhenBothBasesWouldFallInOneFrameTheFirstHitDecides) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  manager->EnemyBuilding->OnAttack(manager->EnemyBuilding->Hp() - 1);
  manager->PlayerBuilding->OnAttack(manager->PlayerBuilding->Hp() - 1);
  const int playerHp = manager->PlayerBuilding->Hp();
  // Both soldiers stand past the opposing line with nobody to fight.
  Charactor* player = PlayerAt(3, {0, 0, 7.5f});
  Charactor* enemy = EnemyAt(3, {0, 0, -7.5f});
  Fight();
  player->SetTarget(nullptr);
  enemy->SetTarget(nullptr);
  const int enemyHp = manager->EnemyBuilding->Hp();
  Step();
  // Whichever soldier thinks first ends the game; the field is cleared before the other one thinks.
  const bool won = manager->EnemyBuilding->Hp() <= 0;
  EXPECT_EQ(manager->EnemyBuilding->Hp(), won ? enemyHp - player->Attack() : enemyHp);
  EXPECT_EQ(manager->PlayerBuilding->Hp(), won ? playerHp : playerHp - enemy->Attack());
  EXPECT_TRUE(manager->GamePause);
  Step(120);
  EXPECT_EQ(events.successes, won ? 1 : 0);
  EXPECT_EQ(events.fails, won ? 0 : 1);
}

TEST_F(BattleFlowTest, BaseHitThatEndsTheGameClearsTheFieldBeforeTheRunnerDies) {
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  manager->PlayerBuilding->OnAttack(manager->PlayerBuilding->Hp() - 1);
  Charactor* enemy = EnemyAt(3, {0, 0, -7.5f});
  Fight();
  Step();
  EXPECT_EQ(events.fails, 1);
  EXPECT_FALSE(enemy->isUsing());
  // Its death found both tables already empty and started no round.
  EXPECT_EQ(manager->Round, 1);
  EXPECT_EQ(manager->EnemySpawnCounter(), -1);
  // The next game clears first.
  manager->StartGame();
  EXPECT_EQ(manager->EnemySpawnCounter(), 0);
}

TEST_F(BattleFlowTest, GameStartReadsThePlayCountBeforeRaisingIt) {
  game().SetPlayCount(4);
  game().SetPlayerLevel(3);
  manager->StartGame();
  EXPECT_EQ(game().PlayCount(), 5);
  EXPECT_EQ(manager->EnemyBuilding->MaxHp(), gc->GetEnemyHp(4, 3));
  EXPECT_EQ(manager->PlayerBuilding->MaxHp(), gc->GetPlayerHp(3));
  EXPECT_EQ(manager->EnemySpawnProbility(), gc->GetEnemySpawnProbility(4, 1));
  EXPECT_EQ(manager->RountTime(), gc->GetPlayerRoundTime(3));
  EXPECT_EQ(manager->Round, 1);
  EXPECT_FALSE(ui->HudClickedEnable);
}

TEST_F(BattleFlowTest, BoardStartsATenthOfASecondAfterTheGameUnlessTheGameStoppedMeanwhile) {
  manager->StartGame();
  Step(5);
  EXPECT_TRUE(board->GamePause);
  Step();
  EXPECT_FALSE(board->GamePause);

  manager->ExitGame();
  manager->StartGame();
  manager->ExitGame();
  Step(12);
  EXPECT_TRUE(board->GamePause);
}

// A game started within the 2 s after a loss keeps its bar off: the loss's
// late call does not open the shop over a running game. The bar returns at
// that game's own end.
TEST_F(BattleFlowTest, AGameStartedSoonAfterALossKeepsTheHeadsUpBarOffUntilItsEnd) {
  manager->StartGame();
  manager->PlayerBuilding->OnAttack(100000);
  Step(60);
  manager->StartGame();
  EXPECT_FALSE(ui->HudClickedEnable);
  Step(120);
  EXPECT_FALSE(ui->HudClickedEnable);
  EXPECT_FALSE(manager->GamePause);
  manager->PlayerBuilding->OnAttack(100000);
  Step(119);
  EXPECT_FALSE(ui->HudClickedEnable);
  Step();
  EXPECT_TRUE(ui->HudClickedEnable);
}

TEST_F(BattleFlowTest, PauseStopsTheCountdownAndSpawnsButNotAPendingFight) {
  manager->StartGame();
  Step(30);
  manager->PauseGame(true);
  EXPECT_TRUE(board->GamePause);
  Step(300);
  EXPECT_EQ(events.countdown, std::vector<int>{10});
  EXPECT_TRUE(manager->LiveEnemyDict().empty());
  manager->SpawnPlayer(3);
  EXPECT_TRUE(manager->LivePlayerDict().empty());
  manager->PauseGame(false);
  Step(30);
  EXPECT_EQ(events.countdown, (std::vector<int>{10, 9}));

  // Paused while the fight waits: the fight still starts.
  ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());
  PlayerAt(3, {0, 0, -5});
  manager->PauseGame(true);
  Fight();
  EXPECT_EQ(events.fights, 1);
}

TEST_F(BattleFlowTest, LeavingClearsTheFieldAndRecordsNothing) {
  manager->StartGame();
  Step(10);
  PlayerAt(3, {0, 0, -5});
  manager->ExitGame();
  EXPECT_TRUE(manager->GamePause);
  EXPECT_TRUE(board->GamePause);
  EXPECT_TRUE(manager->LivePlayerDict().empty());
  EXPECT_FALSE(FileSystem::Exists(DataFolder::File(FakePlayerFile::kFileName)));
  Step(200);
  EXPECT_EQ(events.fails + events.successes, 0);
}

TEST_F(BattleFlowTest, MapsAreBuiltOncePerIndexAndShownOneAtATime) {
  ASSERT_NE(manager->MapArray[0], nullptr);
  GameObject* beach = manager->MapArray[0];
  EXPECT_EQ(beach->name(), "Map_Beach");
  EXPECT_TRUE(beach->activeSelf());
  game().SetMapIndex(5);  // raises UseMap
  ASSERT_NE(manager->MapArray[5], nullptr);
  EXPECT_EQ(manager->MapArray[5]->name(), "Map_Skii");
  EXPECT_FALSE(beach->activeSelf());
  const int built = manager->MapContainer->childCount();
  game().SetMapIndex(0);
  EXPECT_EQ(manager->MapArray[0], beach);
  EXPECT_TRUE(beach->activeSelf());
  EXPECT_FALSE(manager->MapArray[5]->activeSelf());
  EXPECT_EQ(manager->MapContainer->childCount(), built);
  // An index without a map hides them all and builds nothing.
  manager->SpawnMap(9);
  manager->SpawnMap(-1);
  EXPECT_FALSE(beach->activeSelf());
  EXPECT_EQ(manager->MapContainer->childCount(), built);
}

TEST_F(BattleFlowTest, StartUpSwitchesTheBaseBarsOn) {
  ASSERT_NE(manager->PlayerHp, nullptr);
  EXPECT_TRUE(manager->PlayerHp->activeSelf());
  EXPECT_TRUE(manager->EnemyHp->activeSelf());
  EXPECT_EQ(manager->PlayerHp->GetComponent<sl::PlayerHp>()->Camp, CampType::Player);
  EXPECT_EQ(manager->EnemyHp->GetComponent<sl::PlayerHp>()->Camp, CampType::Enemy);
}

TEST_F(BattleFlowTest, WholeGamesOfRandomArmiesKeepTheTablesSoundUntilABaseFalls) {
  // Every frame: each live soldier is in use, filed under its id on its side,
  // targets a live soldier of the other side or nobody, and the spawn
  // counters match the tables while a game runs.
  auto check = [&]() {
    for (CampType camp : {CampType::Player, CampType::Enemy}) {
      const auto& table = camp == CampType::Player ? manager->LivePlayerDict() : manager->LiveEnemyDict();
      for (const auto& [id, c] : table) {
        ASSERT_TRUE(c->isUsing());
        ASSERT_EQ(c->ID(), id);
        ASSERT_EQ(c->Camp(), camp);
        if (Charactor* t = c->Target()) {
          ASSERT_TRUE(t->isUsing());
          ASSERT_NE(t->Camp(), camp);
        }
      }
      if (!manager->GamePause) {
        const int counter = camp == CampType::Player ? manager->PlayerSpawnCounter() : manager->EnemySpawnCounter();
        ASSERT_EQ(counter, static_cast<int>(table.size()));
      }
    }
  };
  // Even games: the player merges often and wins; odd games: no merge, the enemy wins.
  for (int gameNo = 0; gameNo < 4; ++gameNo) {
    SCOPED_TRACE(gameNo);
    const int ended = events.fails + events.successes;
    const int wins = events.successes;
    manager->StartGame();
    int frames = 0;
    for (; frames < 60 * 60 * 10 && !manager->GamePause; ++frames) {
      // A merge now and then while the countdown runs.
      if (gameNo % 2 == 0 && manager->CountDownEnable() && frames % 45 == 0) manager->SpawnPlayer(Random::Range(2, 9));
      Step();
      ASSERT_NO_FATAL_FAILURE(check());
    }
    ASSERT_TRUE(manager->GamePause) << "no base fell in " << frames << " frames, round " << manager->Round;
    Step(120);
    EXPECT_EQ(events.fails + events.successes, ended + 1);
    EXPECT_EQ(events.successes - wins, gameNo % 2 == 0 ? 1 : 0) << "round " << manager->Round;
  }
}

// ---- the scene data

class BattleSceneDataTest : public ::testing::Test {
 protected:
  static nlohmann::json Shipped() {
    std::string text;
    EXPECT_TRUE(Assets::ReadText("scene/Battle.json", text));
    return nlohmann::json::parse(text);
  }
};

TEST_F(BattleSceneDataTest, ShippedDataHasEightMapsTwoLooksASideAndSpawnPointsOutOfReach) {
  Scene scene;
  std::string error;
  ASSERT_TRUE(BuildBattleScene(scene, error)) << error;
  auto* manager = scene.Find("BattleGameManager")->GetComponent<BattleGameManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->MapPrefabList.size(), 8u);
  EXPECT_GE(manager->PlayerPrefabList.size(), 2u);
  EXPECT_GE(manager->EnemyPrefabList.size(), 2u);
  ASSERT_FALSE(manager->SpawnPosition.empty());

  std::string text;
  ASSERT_TRUE(Assets::ReadText("scene/GameConst.json", text));
  auto& constants = scene.CreateObject("GameConst").AddComponent<GameConst>();
  ASSERT_TRUE(constants.LoadFromJson(nlohmann::json::parse(text), error)) << error;
  // Both readings of the range: the squared one of the targeting and the plain one of thinking.
  const float range = std::max(constants.AttackSqrDistance, std::sqrt(constants.AttackSqrDistance));
  float nearest = 1e9f;
  for (Vector3 p : manager->SpawnPosition)
    for (Vector3 e : manager->SpawnPosition)
      nearest = std::min(nearest, Vector3::Distance(manager->PlayerContainer->TransformPoint(p),
                                                    manager->EnemyContainer->TransformPoint(e)));
  EXPECT_GT(nearest, range);
  // Enemies face -z, players +z; the spawn points lie ahead of each side's line.
  EXPECT_LT(manager->EnemyContainer->forward().z, -0.99f);
  EXPECT_GT(manager->PlayerContainer->forward().z, 0.99f);
  for (Vector3 p : manager->SpawnPosition) {
    EXPECT_GT(manager->PlayerContainer->TransformPoint(p).z, manager->PlayerContainer->position().z);
    EXPECT_LT(manager->EnemyContainer->TransformPoint(p).z, manager->EnemyContainer->position().z);
  }
}

TEST_F(BattleSceneDataTest, BadDataIsRefusedWithTheFaultyEntryNamedAndNothingBuilt) {
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"/BattleGameManager/SpawnPosition", nlohmann::json::array(), "BattleGameManager.SpawnPosition"},
      {"/BattleGameManager/SpawnPosition/0", {1, 2}, "BattleGameManager.SpawnPosition[0]"},
      {"/BattleGameManager/SpawnStandard", "four", "BattleGameManager.SpawnStandard"},
      {"/BattleGameManager/PlayerHp/Camp", "Neutral", "BattleGameManager.PlayerHp.Camp"},
      {"/PlayerPrefabList", nlohmann::json::array(), "PlayerPrefabList"},
      {"/EnemyPrefabList/1/Parts/0/Color", "red", "EnemyPrefabList[1].Parts[0].Color"},
      {"/MapPrefabList/3/Ground/Size", {0, 4}, "MapPrefabList[3].Ground.Size"},
      {"/MapPrefabList/5/Sky/Land", "snow", "MapPrefabList[5].Sky.Land"},
      {"/ParticleManager/PoolCount", 0, "ParticleManager.PoolCount"},
      {"/SoldierAnimator/parameters", nlohmann::json::array(), "SoldierAnimator"},
      {"/SoldierAnimator/states/0/clip", "Missing", "SoldierAnimator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    nlohmann::json data = Shipped();
    data[nlohmann::json::json_pointer(c.pointer)] = c.value;
    Scene scene;
    std::string error;
    EXPECT_FALSE(BuildBattleScene(scene, data, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(scene.root().childCount(), 0);
  }
  nlohmann::json nine = Shipped();
  nine["MapPrefabList"].push_back(nine["MapPrefabList"][0]);
  Scene scene;
  std::string error;
  EXPECT_FALSE(BuildBattleScene(scene, nine, error));
  EXPECT_NE(error.find("MapPrefabList"), std::string::npos) << error;
  EXPECT_FALSE(BuildBattleScene(scene, nlohmann::json::array(), error));
}

}  // namespace
}  // namespace sl
