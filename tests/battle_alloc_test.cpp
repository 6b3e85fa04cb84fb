// A running game touches the heap only while it warms up: the game booted
// from assets/ on a fresh data folder, played by the bot through two whole
// games and one rehearsal of the measured play, then counted over 300
// frames of a countdown with a swipe every few frames (slides, merges,
// upgrades, soldiers from the grown pools, enemy ticks) and over 300 frames
// of a fight of 40 soldiers a side (steering, hits, effects, deaths and
// retargeting). Neither window holds the end of a round or of a game: those
// log a line and record and write the ghost record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/Charactor.h"
#include "battle/CharactorEntity.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "platform/AvoidanceAgent.h"
#include "platform/Input.h"
#include "services/LocalAdProvider.h"
#include "tests/AllocationCounter.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

constexpr int kFrames = 300;
// Where the swipes press (screen pixels, over the board) and how far they drag.
constexpr Vector2 kPressPoint{360, 380};
constexpr float kDragPixels = 240;
// Levels of the soldiers added for the fight, in turn.
constexpr int kPlayerLevels[] = {4, 5, 4, 6, 5, 4, 7, 5, 6, 8};
constexpr int kEnemyLevels[] = {2, 3, 4, 2, 5, 3, 6, 4, 2, 7};

// Keeps an allocation from being optimised away.
void* volatile gSink = nullptr;

TEST(AllocationCounterTest, SeesNewMallocAndTheLibrarysAllocationsOnlyWhileCounting) {
  if (!test::AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  test::AllocationCounter outer;
  int* one = new int(1);
  gSink = one;
  EXPECT_EQ(outer.count(), 1u);
  {
    test::AllocationCounter inner;
    std::string text(100, 'x');  // past the small-string buffer
    gSink = text.data();
    EXPECT_EQ(inner.Stop(), 1u);
  }
  delete one;
#if defined(__GLIBC__)
  void* raw = std::malloc(24);  // C allocations count too
  gSink = raw;
  std::free(raw);
  EXPECT_EQ(outer.count(), 3u);
#endif
  const size_t seen = outer.Stop();
  gSink = new int(2);  // after Stop: not counted
  delete static_cast<int*>(gSink);
  EXPECT_EQ(outer.count(), seen);
}

class RunningGameAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    // No ad screens over the game: the swipes would tap them.
    mAdMode = LocalAdProvider::GetMode();
    LocalAdProvider::SetMode(LocalAdProvider::Mode::None);
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 21, false}, error)) << error;
    app->Step();  // start-up
    battle = BattleGameManager::Instance;
    board = Game2048Manager::Instance;
    ASSERT_TRUE(battle && board);
  }
  void TearDown() override {
    app.reset();
    test::ResetGameState();
    LocalAdProvider::SetMode(mAdMode);
  }

  // One frame; with `swipe`, a swipe the bot would choose is begun when the
  // board rests, and released in the next frame.
  void Frame(bool swipe) {
    if (mPressed) {
      Input::InjectPointerUp(kPressPoint + mDrag);
      mPressed = false;
    } else if (swipe && battle->CountDownEnable() && board->MoveCount() == 0 && board->MergeCount() == 0) {
      AutoPlayer::Grid grid{};
      for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
          if (BasicBlock* b = board->GetBlock({x, y})) grid[x][y] = b->Number;
      AutoPlayer::Move move;
      if (AutoPlayer::ChooseMove(grid, move)) {
        mDrag = move == AutoPlayer::Move::Left    ? Vector2{-kDragPixels, 0}
                : move == AutoPlayer::Move::Right ? Vector2{kDragPixels, 0}
                : move == AutoPlayer::Move::Up    ? Vector2{0, kDragPixels}
                                                  : Vector2{0, -kDragPixels};
        Input::InjectPointerDown(kPressPoint);
        Input::InjectPointerMove(kPressPoint + mDrag * 0.5f);
        mPressed = true;
        ++swipes;
      }
    }
    app->Step();
  }

  // Tops each side up to `perSide` soldiers in ranks behind the spawn points.
  void Fill(int perSide) {
    for (int side = 0; side < 2; ++side) {
      const bool player = side == 0;
      const BattleGameManager::LiveTable& table = player ? battle->LivePlayerDict() : battle->LiveEnemyDict();
      GameObject& container = *(player ? battle->PlayerContainer : battle->EnemyContainer);
      for (int k = static_cast<int>(table.size()); k < perSide; ++k) {
        const size_t before = table.size();
        if (player)
          battle->SpawnPlayer(kPlayerLevels[static_cast<size_t>(k) % std::size(kPlayerLevels)]);
        else
          battle->SpawnEnemy(kEnemyLevels[static_cast<size_t>(k) % std::size(kEnemyLevels)]);
        ASSERT_EQ(table.size(), before + 1);
        const std::vector<Vector3>& points = battle->SpawnPosition;
        const Vector3 point = points[static_cast<size_t>(k) % points.size()];
        const float rank = static_cast<float>(static_cast<size_t>(k) / points.size());
        const Vector3 world = container.TransformPoint(point + Vector3{0, 0, -1.1f * rank});
        table.back().second->Entity()->Controller->Warp(world);
      }
    }
  }

  // A game whose countdown is swiped through and whose fight has `perSide`
  // soldiers a side; with `count`, the two windows are counted.
  void Play(int perSide, bool count, size_t& countdownAllocations, size_t& fightAllocations) {
    board->ClearGrid();  // a won game leaves its tiles; this one starts on an empty board
    battle->StartGame();
    for (int i = 0; i < 12; ++i) Frame(false);  // the board's first tiles
    ASSERT_TRUE(battle->CountDownEnable());
    const int swipesBefore = swipes;
    const size_t soldiersBefore = battle->LivePlayerDict().size() + battle->LiveEnemyDict().size();
    {
      std::optional<test::AllocationCounter> allocations;
      if (count) allocations.emplace();
      for (int i = 0; i < kFrames; ++i) Frame(i % 3 == 0);
      countdownAllocations = allocations ? allocations->Stop() : 0;
    }
    // The window was a countdown with play in it.
    ASSERT_TRUE(battle->CountDownEnable());
    ASSERT_EQ(battle->Round, 1);
    EXPECT_GE(swipes - swipesBefore, 15);
    EXPECT_GE(battle->LivePlayerDict().size() + battle->LiveEnemyDict().size(), soldiersBefore + 5);

    if (mPressed) Frame(false);
    ASSERT_NO_FATAL_FAILURE(Fill(perSide));
    for (int i = 0; i < 900 && (battle->CountDownEnable() || battle->FightStart()); ++i) Frame(false);
    ASSERT_FALSE(battle->CountDownEnable() || battle->FightStart()) << "the fight did not start";
    for (int i = 0; i < 30; ++i) Frame(false);  // the armies close in
    const size_t live = battle->LivePlayerDict().size() + battle->LiveEnemyDict().size();
    {
      std::optional<test::AllocationCounter> allocations;
      if (count) allocations.emplace();
      for (int i = 0; i < kFrames; ++i) Frame(false);
      fightAllocations = allocations ? allocations->Stop() : 0;
    }
    // Still the same fight, with soldiers lost on the way.
    ASSERT_FALSE(battle->GamePause);
    ASSERT_FALSE(battle->CountDownEnable());
    ASSERT_EQ(battle->Round, 1);
    ASSERT_FALSE(battle->LivePlayerDict().empty() || battle->LiveEnemyDict().empty());
    EXPECT_LE(battle->LivePlayerDict().size() + battle->LiveEnemyDict().size() + 5, live);
    battle->ExitGame();
    for (int i = 0; i < 10; ++i) Frame(false);
  }

  test::TempDir dir;
  std::unique_ptr<GameApp> app;
  BattleGameManager* battle = nullptr;
  Game2048Manager* board = nullptr;
  int swipes = 0;

 private:
  bool mPressed = false;
  Vector2 mDrag;
  LocalAdProvider::Mode mAdMode = LocalAdProvider::Mode::Ready;
};

TEST_F(RunningGameAllocTest, CountdownWithSwipesAndAFightAllocateNothingOnceWarm) {
  {
    AutoPlayer bot(*app);
    for (int game = 1; game <= 2; ++game) ASSERT_TRUE(bot.PlayGame(game).finished);
  }
  size_t countdown = 0, fight = 0;
  ASSERT_NO_FATAL_FAILURE(Play(60, false, countdown, fight));  // rehearsal: the pools grow past what follows
  ASSERT_NO_FATAL_FAILURE(Play(40, true, countdown, fight));
  EXPECT_EQ(countdown, 0u) << "allocations in " << kFrames << " frames of a countdown with swipes";
  EXPECT_EQ(fight, 0u) << "allocations in " << kFrames << " frames of a fight";
}

}  // namespace
}  // namespace sl
