// The ghost opponent as the battle uses it: recording the player's spawns
// round by round, adding the game to the record file at its end, arming a
// replay after WinHardCount wins, and replaying the recorded spawns at
// their seconds, from the sixth game on.
#include <map>

#include "battle/FakePlayerFile.h"
#include "tests/battle_fixture.h"
#include "tests/ghost_records.h"

namespace sl {
namespace {

using test::BattleTest;
using test::GameShape;

class BattleGhostTest : public BattleTest {
 protected:
  std::string RecordPath() const { return DataFolder::File(FakePlayerFile::kFileName); }

  // The record file holds these games; every game is armed; the next game is the sixth.
  void ArmWith(const std::vector<GameShape>& rGames) {
    FakePlayer record;
    for (const GameShape& g : rGames) record.AddSpawnSeris(test::MakeGame(g));
    ASSERT_TRUE(FakePlayerFile::Save(RecordPath(), record));
    manager->LoadFakePlayer();
    ASSERT_EQ(manager->FakePlayerRecord()->SpawnRecord.size(), rGames.size());
    gc->WinHardCount = 0;
    gc->MaxEnemySpawnPerSecond = 2;
    game().SetPlayCount(5);
  }

  // Runs a round's countdown out (the fight waits); the levels of the enemies
  // spawned at each tick, by the countdown value the tick saw.
  std::map<int, std::vector<int>> RunRound() {
    std::map<int, std::vector<int>> spawned;
    size_t seen = manager->LiveEnemyDict().size();
    GameEvent::MergeCountDown.Add(&spawned, [&](int left) {
      const auto& live = manager->LiveEnemyDict();
      auto& tick = spawned[left + 1];
      for (size_t i = seen; i < live.size(); ++i) tick.push_back(live[i].second->Level());
      seen = live.size();
    });
    for (int i = 0; i < 60 * 30 && manager->CountDownEnable(); ++i) {
      HoldBoard(true);
      Step();
    }
    GameEvent::MergeCountDown.Remove(&spawned);
    return spawned;
  }
  // Ends a round with nobody on the field: the next round begins.
  void NextRoundNow() {
    manager->ClearCharactor();
    Fight();
    ASSERT_TRUE(manager->CountDownEnable());
  }
  // Wins the running game at once.
  void Win() {
    manager->EnemyBuilding->OnAttack(manager->EnemyBuilding->Hp());
    Step(100);
  }
};

TEST_F(BattleGhostTest, RecordedSpawnsAtNineNineAndFourReplayAtTheirSeconds) {
  ASSERT_NO_FATAL_FAILURE(ArmWith({{{{9, 5}, {9, 6}, {4, 7}}}}));
  manager->StartGame();
  ASSERT_NE(manager->FakeRoundSpawnData(), nullptr);
  auto ticks = RunRound();
  ASSERT_EQ(ticks.size(), 10u);
  for (int t : {10, 8, 7, 6, 5}) EXPECT_TRUE(ticks[t].empty()) << "tick " << t;
  EXPECT_EQ(ticks[9], (std::vector<int>{5, 6}));
  // The third spawn, then the cursor has passed the end: the last one comes once more.
  EXPECT_EQ(ticks[4], (std::vector<int>{7, 7}));
  // Past the end the ticks are random: at most one enemy, of level 2 while the player's best is 1.
  for (int t : {3, 2, 1}) {
    EXPECT_LE(ticks[t].size(), 1u) << "tick " << t;
    for (int level : ticks[t]) EXPECT_EQ(level, 2) << "tick " << t;
  }
}

TEST_F(BattleGhostTest, ASingleRecordedSpawnRepeatsAtItsSecondAndEveryLaterTick) {
  ASSERT_NO_FATAL_FAILURE(ArmWith({{{{7, 5}}}}));
  manager->StartGame();
  auto ticks = RunRound();
  for (int t : {10, 9, 8}) EXPECT_TRUE(ticks[t].empty()) << "tick " << t;
  for (int t = 7; t >= 1; --t) EXPECT_EQ(ticks[t], (std::vector<int>{5, 5})) << "tick " << t;
}

TEST_F(BattleGhostTest, AGameWithFewerRoundsReplaysItsLastRoundForTheRest) {
  ASSERT_NO_FATAL_FAILURE(ArmWith({{{{10, 5}}, {{10, 6}}}}));
  manager->StartGame();
  const int expected[] = {5, 6, 6, 6};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round + 1);
    auto ticks = RunRound();
    for (int t = 10; t >= 1; --t) EXPECT_EQ(ticks[t], (std::vector<int>(2, expected[round]))) << "tick " << t;
    ASSERT_NO_FATAL_FAILURE(NextRoundNow());
  }
}

// A file whose cursors point past the end (or before the start) is the
// record all the same: the armed game replays from its first round and spawn.
TEST_F(BattleGhostTest, StoredCursorsOutsideTheGameDoNotKeepItFromReplaying) {
  FakePlayer record;
  auto stored = test::MakeGame({{{10, 5}}, {{10, 6}, {10, 7}, {10, 8}}}, 7);
  stored->RoundSpawnDataList[0]->Index = 4;
  stored->RoundSpawnDataList[1]->Index = -3;
  record.AddSpawnSeris(stored);
  ASSERT_TRUE(FakePlayerFile::Save(RecordPath(), record));
  manager->LoadFakePlayer();
  ASSERT_EQ(manager->FakePlayerRecord()->SpawnRecord.size(), 1u);
  EXPECT_FALSE(FileSystem::Exists(RecordPath() + ".corrupt"));
  gc->WinHardCount = 0;
  gc->MaxEnemySpawnPerSecond = 2;
  game().SetPlayCount(5);

  manager->StartGame();
  auto round1 = RunRound();
  for (int t = 10; t >= 1; --t) EXPECT_EQ(round1[t], (std::vector<int>{5, 5})) << "round 1, tick " << t;
  ASSERT_NO_FATAL_FAILURE(NextRoundNow());
  auto round2 = RunRound();
  EXPECT_EQ(round2[10], (std::vector<int>{6, 7}));
  EXPECT_EQ(round2[9], (std::vector<int>{8, 8})) << "the last spawn once more at the end";
  Win();

  // Written back with the cursors where the replay left them, next to the new game.
  auto saved = FakePlayerFile::Load(RecordPath());
  ASSERT_EQ(saved->SpawnRecord.size(), 2u);
  EXPECT_EQ(saved->SpawnRecord[0]->RoundIndex, 2);
  EXPECT_EQ(saved->SpawnRecord[0]->RoundSpawnDataList[1]->Index, 3);
  EXPECT_EQ(saved->SpawnRecord[0]->RoundSpawnDataList[1]->SpawnDataList,
            (std::vector<SpawnData>{{10, 6}, {10, 7}, {10, 8}}));
}

// A game whose enemy replays a recording is announced once, as it starts;
// a game that is not armed, or armed too early, is not.
TEST_F(BattleGhostTest, AReplayingGameIsAnnouncedAtItsStart) {
  struct Case {
    const char* what;
    std::vector<GameShape> games;
    int playCount;
    int winHardCount;  // 0: armed
    bool announced;
  } cases[] = {
      {"a replay from the first tick", {{{{9, 5}}}}, 5, 0, true},
      {"a replay from the second round", {{{}, {{9, 6}}}}, 5, 0, true},
      {"a first spawn at 0 s, a later round that replays", {{{{0, 5}}, {}, {{3, 6}}}}, 5, 0, true},
      {"the fifth game", {{{{9, 5}}}}, 4, 0, false},
      {"not armed yet", {{{{9, 5}}}}, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ArmWith(c.games));
    game().SetPlayCount(c.playCount);
    gc->WinHardCount = c.winHardCount;
    std::vector<int> told;  // the round of each announcement
    BattleGameManager::GhostGameStart.Add(&told, [&] { told.push_back(manager->Round); });
    manager->StartGame();
    RunRound();
    BattleGameManager::GhostGameStart.Remove(&told);
    EXPECT_EQ(manager->GhostGame(), c.announced);
    EXPECT_EQ(told, c.announced ? std::vector<int>{1} : std::vector<int>{});
    manager->ExitGame();
  }
}

TEST_F(BattleGhostTest, RecordsThatReplayNothingLeaveTheEnemyRandom) {
  struct Case {
    const char* what;
    std::vector<GameShape> games;
    int playCount;
  };
  const Case cases[] = {
      {"a game that ended in round 1", {GameShape{}}, 5},
      {"a spawn recorded at 0", {{{{0, 7}, {8, 7}}}}, 5},
      {"the fifth game", {{{{10, 7}}}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ArmWith(c.games));
    game().SetPlayCount(c.playCount);
    int told = 0;
    BattleGameManager::GhostGameStart.Add(&told, [&told] { ++told; });
    manager->StartGame();
    BattleGameManager::GhostGameStart.Remove(&told);
    EXPECT_NE(manager->FakeSpawnSeris(), nullptr);  // armed all the same
    // Nothing is replayed, so the game is not announced as a ghost's.
    EXPECT_FALSE(manager->GhostGame());
    EXPECT_EQ(told, 0);
    auto ticks = RunRound();
    for (auto& [t, levels] : ticks) {
      EXPECT_LE(levels.size(), 1u) << "tick " << t;
      for (int level : levels) EXPECT_EQ(level, 2) << "tick " << t;
    }
    manager->ExitGame();
  }
}

TEST_F(BattleGhostTest, TheGhostIsArmedAfterWinHardCountWinsAndTheCountStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(ArmWith({{{{10, 5}}}}));
  gc->WinHardCount = 2;
  std::vector<bool> armed;
  auto play = [&](bool bWin) {
    manager->StartGame();
    armed.push_back(manager->FakeSpawnSeris() != nullptr);
    if (bWin)
      Win();
    else
      manager->PlayerBuilding->OnAttack(manager->PlayerBuilding->Hp());
  };
  play(true);   // 1 win
  play(false);  // losses do not count
  play(true);   // 2 wins: the next game is armed
  play(true);   // armed; the count starts again
  play(true);
  play(true);  // armed
  EXPECT_EQ(armed, (std::vector<bool>{false, false, false, true, false, true}));
}

TEST_F(BattleGhostTest, EveryGameIsRecordedRoundByRoundAndWrittenAtItsEnd) {
  manager->StartGame();
  for (int i = 0; i < 3 * 60; ++i) Step();  // three ticks: 7 shows
  ASSERT_EQ(manager->CountDownTimer(), 7);
  manager->SpawnPlayer(2);
  manager->SpawnPlayer(3);
  RunRound();
  manager->SpawnPlayer(4);  // after the countdown: recorded at 0
  ASSERT_NO_FATAL_FAILURE(NextRoundNow());
  RunRound();  // an empty round is recorded too
  ASSERT_NO_FATAL_FAILURE(NextRoundNow());
  manager->SpawnPlayer(5);
  EXPECT_FALSE(FileSystem::Exists(RecordPath()));
  manager->PlayerBuilding->OnAttack(manager->PlayerBuilding->Hp());  // lost in round 3
  auto saved = FakePlayerFile::Load(RecordPath());
  ASSERT_EQ(saved->SpawnRecord.size(), 1u);
  const auto& rounds = saved->SpawnRecord[0]->RoundSpawnDataList;
  ASSERT_EQ(rounds.size(), 2u);  // the round in which the game ended is not kept
  EXPECT_EQ(rounds[0]->SpawnDataList, (std::vector<SpawnData>{{7, 2}, {7, 3}, {0, 4}}));
  EXPECT_TRUE(rounds[1]->SpawnDataList.empty());

  // The next game joins the same record.
  manager->StartGame();
  Win();
  EXPECT_EQ(FakePlayerFile::Load(RecordPath())->SpawnRecord.size(), 2u);
}

TEST_F(BattleGhostTest, AnUnreadableRecordFileStartsAnEmptyRecordAndIsKeptAside) {
  ASSERT_TRUE(FileSystem::WriteFileAtomic(RecordPath(), "not a record"));
  manager->LoadFakePlayer();
  ASSERT_NE(manager->FakePlayerRecord(), nullptr);
  EXPECT_TRUE(manager->FakePlayerRecord()->SpawnRecord.empty());
  EXPECT_TRUE(FileSystem::Exists(RecordPath() + ".corrupt"));
  manager->StartGame();
  Win();
  EXPECT_EQ(FakePlayerFile::Load(RecordPath())->SpawnRecord.size(), 1u);
  EXPECT_EQ(test::ReadAll(RecordPath() + ".corrupt"), "not a record");
}

}  // namespace
}  // namespace sl
