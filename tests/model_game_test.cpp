// Player progress: defaults, the setter rule (compare, clamp, events,
// leaderboard, flush) and map ownership.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "model/GameConst.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/DeviceClock.h"
#include "platform/PreferenceStore.h"
#include "platform/Scene.h"
#include "services/GooglePlayGameManager.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// Runs GameModel against a real preference file in a temporary directory, so a test can tell a
// value that is merely pending in the store from one that has been flushed. SetUp binds the store,
// resets shared state, loads a scene holding GameConst and then initializes Model. Tests call
// setters through game() and watch the effects through Listen (events), Posted (leaderboard) and
// Reopen or Flushed (the file). Model, GameEvent, PlayerPrefs and GooglePlayGameManager are shared
// by the whole process, so TearDown resets and unbinds before the fixture's own members are
// destroyed.
class ModelGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sl-model-game-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer, and mDir may copy the
    // name only afterwards. A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    mDir = tmpl;
    mStorePath = mDir + "/prefs.json";
    mStore = std::make_unique<PreferenceStore>(mStorePath);
    // PlayerPrefs is handed a raw pointer while the fixture keeps ownership, so it must be unbound
    // before mStore is destroyed.
    PlayerPrefs::Bind(mStore.get());
    test::ResetGameState();
    auto& gameConst = mScene.CreateObject("GameConst").AddComponent<GameConst>();
    // Eight colours make 0 to 7 the valid map indexes; the clamping tests below rely on that upper
    // end.
    gameConst.MapShadowColor.assign(8, Color::black());
    mScene.Load();
    Model::Instance().Initialize();
  }

  void TearDown() override {
    // The reset runs while the store is still bound. Listeners added by the tests capture the
    // fixture or locals of a test body, so none of them may fire once the test is over.
    test::ResetGameState();
    PlayerPrefs::Bind(nullptr);
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing out of
    // TearDown.
    std::filesystem::remove_all(mDir, ec);
  }

  // Looks the model up at each call instead of keeping a reference, because one test resets Model
  // halfway and goes on with the rebuilt models.
  GameModel& game() { return Model::Instance().Game(); }
  // What has reached permanent storage: a second store opened on the file.
  PreferenceStore Reopen() const { return PreferenceStore(mStorePath); }
  // Opening a store does not create the file, so its existence marks a first flush. It stays
  // afterwards; a test that wants to detect a later flush has to delete it first.
  bool Flushed() const { return std::filesystem::exists(mStorePath); }
  // The list belongs to a process-wide manager, so tests compare against a count taken beforehand
  // rather than against zero.
  size_t Posted() const { return GooglePlayGameManager::Instance().postedScores().size(); }

  // Counts the events raised by the setters.
  void Listen() {
    GameEvent::PlayerTrophyChange.Add(this, [this] { ++trophyEvents; });
    GameEvent::PlayerCoinChange.Add(this, [this] { ++coinEvents; });
    // The map events keep their arguments, so comparing with {7} checks both that one event came
    // and that it carried index 7.
    GameEvent::UseMap.Add(this, [this](int n) { useMap.push_back(n); });
    GameEvent::UnlockMap.Add(this, [this](int n) { unlockMap.push_back(n); });
  }

  std::string mDir, mStorePath;
  std::unique_ptr<PreferenceStore> mStore;
  Scene mScene;
  int trophyEvents = 0, coinEvents = 0;
  std::vector<int> useMap, unlockMap;
};

TEST_F(ModelGameTest, FreshStoreReadsDefaultsAndRegistersModelsInOrder) {
  EXPECT_EQ(game().PlayerLevel(), 1);
  EXPECT_EQ(game().PlayCount(), 0);
  EXPECT_EQ(game().PlayerTrophy(), 0);
  EXPECT_EQ(game().PlayerCoin(), 0);
  EXPECT_EQ(game().MapIndex(), 0);
  EXPECT_EQ(game().DailySignCount(), 0);
  EXPECT_EQ(game().LastUnlockMapIndex(), 0);
  EXPECT_EQ(game().LastSignTicks(), 0);
  // This is the lowest index still locked: with 1 to 7 locked it is 1.
  EXPECT_EQ(game().LockMapIndex(), 1);
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(game().IsMapLock(i)) << i;
  // Map 0 and indexes outside the range count as not locked, so a caller cannot use IsMapLock to
  // validate an index.
  for (int i : {-1, 0, 8, 100}) EXPECT_FALSE(game().IsMapLock(i)) << i;
  // Reads record their defaults (pending, not flushed).
  EXPECT_EQ(mStore->GetInt("playerlevel", -9), 1);
  // The fallback -9 is no real default. Getting 1 back proves that an earlier read wrote the key;
  // a missing key would give -9.
  EXPECT_EQ(mStore->GetInt("maplockstate7", -9), 1);
  EXPECT_EQ(mStore->GetString("lastdailysignkey", "?"), "0");
  EXPECT_FALSE(Flushed());

  Model& m = Model::Instance();
  std::vector<ModelBase*> expected = {&m.MessageBox(), &m.Game(), &m.Tutorial()};
  EXPECT_EQ(m.modelList(), expected);
  m.Initialize();  // a second start-up call must not register or read the locks again
  EXPECT_EQ(m.modelList(), expected);
  EXPECT_EQ(game().LockMapIndex(), 1);
}

TEST_F(ModelGameTest, SettingTheStoredValueDoesNothing) {
  game().SetPlayerTrophy(12);
  game().SetPlayerCoin(7);
  game().SetMapIndex(2);
  // Listening starts after the three set-up changes, so their events are not counted.
  Listen();
  const size_t posted = Posted();
  std::filesystem::remove(mStorePath);  // any later flush would recreate it

  // Level 1 and the zeros below are the defaults of a fresh store, so they equal the stored values
  // without having been set first.
  game().SetPlayerLevel(1);
  game().SetPlayCount(0);
  game().SetPlayerTrophy(12);
  game().SetPlayerCoin(7);
  game().SetMapIndex(2);
  game().SetDailySignCount(0);
  game().SetLastSignTicks(0);
  game().SetLastUnlockMapIndex(0);

  EXPECT_EQ(trophyEvents, 0);
  EXPECT_EQ(coinEvents, 0);
  EXPECT_TRUE(useMap.empty());
  EXPECT_EQ(Posted(), posted);
  EXPECT_FALSE(Flushed());
}

// The comparison is made before clamping: an out-of-range value that clamps
// to the stored one is still a change.
TEST_F(ModelGameTest, OutOfRangeValueEqualToStoredAfterClampStillCounts) {
  Listen();
  const size_t posted = Posted();
  // Stored is 0 and -5 differs from it, so the setter goes ahead: it clamps to 0, raises the
  // event, posts 0 and flushes, although the total has not moved.
  game().SetPlayerTrophy(-5);
  EXPECT_EQ(game().PlayerTrophy(), 0);
  EXPECT_EQ(trophyEvents, 1);
  ASSERT_EQ(Posted(), posted + 1);
  EXPECT_EQ(GooglePlayGameManager::Instance().postedScores().back(), 0);
  EXPECT_EQ(Reopen().GetInt("playertrophy", -9), 0);

  // The event carries the clamped index: -4 arrives at the listener as 0.
  game().SetMapIndex(-4);
  EXPECT_EQ(useMap, std::vector<int>{0});
}

// One row of the setter table: call set with value, then expect stored in the file and, through
// get, either read or stored.
struct ClampCase {
  const char* name;
  // std::function accepts a pointer to member and takes the object as its first argument, which
  // lets the table name GameModel's methods directly.
  std::function<void(GameModel&, int)> set;
  std::function<int(GameModel&)> get;
  const char* key;
  int value;
  int stored;
  std::optional<int> read = std::nullopt;  // what a read gives, when not the stored value
};

TEST_F(ModelGameTest, SettersClampWriteAndFlush) {
  // The rows share one store and run in order, so each starts from what the row before left. A new
  // row's value must differ from the one stored at that point, or the setter returns early and
  // nothing is flushed. For example, coin -40 meets 0, clamps to 0 and is written; coin 40 then
  // meets 0 and is stored as 40.
  const std::vector<ClampCase> cases = {
      {"level below 1", &GameModel::SetPlayerLevel, &GameModel::PlayerLevel, "playerlevel", -3, 1},
      {"level 0", &GameModel::SetPlayerLevel, &GameModel::PlayerLevel, "playerlevel", 0, 1},
      {"level", &GameModel::SetPlayerLevel, &GameModel::PlayerLevel, "playerlevel", 6, 6},
      {"play count", &GameModel::SetPlayCount, &GameModel::PlayCount, "playercount", 9, 9},
      {"play count negative", &GameModel::SetPlayCount, &GameModel::PlayCount, "playercount", -1, 0},
      {"trophy", &GameModel::SetPlayerTrophy, &GameModel::PlayerTrophy, "playertrophy", 250, 250},
      {"coin negative", &GameModel::SetPlayerCoin, &GameModel::PlayerCoin, "playercoin", -40, 0},
      {"coin", &GameModel::SetPlayerCoin, &GameModel::PlayerCoin, "playercoin", 40, 40},
      {"map above range", &GameModel::SetMapIndex, &GameModel::MapIndex, "mapindex", 99, 7},
      {"map", &GameModel::SetMapIndex, &GameModel::MapIndex, "mapindex", 5, 5},
      {"level above the cap", &GameModel::SetPlayerLevel, &GameModel::PlayerLevel, "playerlevel", INT32_MAX,
       GameModel::kMaxProgress},
      {"coin above the cap", &GameModel::SetPlayerCoin, &GameModel::PlayerCoin, "playercoin", INT32_MAX,
       GameModel::kMaxProgress},
      {"sign count is not clamped", &GameModel::SetDailySignCount, &GameModel::DailySignCount, "signcount", -2, -2, 0},
      {"sign count", &GameModel::SetDailySignCount, &GameModel::DailySignCount, "signcount", 9, 9, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(game(), c.value);
    // Sign count is the one field here whose file value and read value differ: -2 is stored as it
    // is but reads 0, and 9 is stored but reads 7, so the limit sits in the getter.
    EXPECT_EQ(c.get(game()), c.read.value_or(c.stored));
    // Reads a second store opened on the file, so a value left pending would show up as -999 or as
    // the previous row's value.
    EXPECT_EQ(Reopen().GetInt(c.key, -999), c.stored);
  }
}

// The store is a file on the device: whatever it holds reads as a value the
// game itself could have written.
TEST_F(ModelGameTest, StoredValuesOutsideWhatTheGameWritesReadInRange) {
  // One raw value placed in the store under key, and what the getter has to make of it.
  struct Case {
    const char* key;
    int32_t stored;
    std::function<int(GameModel&)> get;
    int read;
  };
  const std::vector<Case> cases = {
      {"playercount", -7, &GameModel::PlayCount, 0},
      {"playercount", INT32_MIN, &GameModel::PlayCount, 0},
      {"playercount", INT32_MAX, &GameModel::PlayCount, GameModel::kMaxProgress},
      {"playerlevel", 0, &GameModel::PlayerLevel, 1},
      {"playerlevel", INT32_MIN, &GameModel::PlayerLevel, 1},
      {"playerlevel", INT32_MAX, &GameModel::PlayerLevel, GameModel::kMaxProgress},
      {"playertrophy", -1, &GameModel::PlayerTrophy, 0},
      {"playertrophy", INT32_MAX, &GameModel::PlayerTrophy, GameModel::kMaxProgress},
      {"playercoin", INT32_MIN, &GameModel::PlayerCoin, 0},
      {"playercoin", INT32_MAX, &GameModel::PlayerCoin, GameModel::kMaxProgress},
      {"mapindex", -3, &GameModel::MapIndex, 0},
      {"mapindex", 99, &GameModel::MapIndex, 7},
      {"signcount", -1, &GameModel::DailySignCount, 0},
      {"signcount", INT32_MAX, &GameModel::DailySignCount, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    // Writes to the store directly, past the setter and its clamp, so the range can only come from
    // the getter.
    mStore->SetInt(c.key, c.stored);
    EXPECT_EQ(c.get(game()), c.read);
  }
  // Ticks are kept as decimal text. Both ends of int64_t are tried: negatives read as 0, and the
  // largest value reads as kMaxTicks.
  const std::vector<std::pair<std::string, int64_t>> ticks = {
      {"-9223372036854775808", 0}, {"-1", 0}, {"9223372036854775807", GameModel::kMaxTicks}};
  for (const auto& [stored, read] : ticks) {
    mStore->SetString("lastdailysignkey", stored);
    EXPECT_EQ(game().LastSignTicks(), read) << stored;
  }
}

// A full count takes a prize without wrapping round to 0 (which the setter's
// clamp used to turn into a wiped total), and the sign-in week works on any
// stored tick count.
TEST_F(ModelGameTest, PrizesOnFullCountsAndSignInOnAnyStoredTicksStayInRange) {
  mStore->SetInt("playertrophy", INT32_MAX);
  mStore->SetInt("playercoin", INT32_MAX);
  mStore->SetInt("playerlevel", INT32_MAX);
  // The getter caps first, so the sum starts from kMaxProgress and not from INT32_MAX, where
  // adding 24 would overflow a signed int. The setter then clamps the sum back. The cap must
  // therefore stay at least 34, the largest prize here, below INT32_MAX.
  game().SetPlayerTrophy(game().PlayerTrophy() + 24);
  game().SetPlayerCoin(game().PlayerCoin() + 34);
  game().SetPlayerLevel(game().PlayerLevel() + 2);
  EXPECT_EQ(game().PlayerTrophy(), GameModel::kMaxProgress);
  EXPECT_EQ(game().PlayerCoin(), GameModel::kMaxProgress);
  EXPECT_EQ(game().PlayerLevel(), GameModel::kMaxProgress);

  // A week of three sign-ins long ago (or, on a Wednesday, in a later week): day 0 again.
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15));
  for (const char* stored : {"-9223372036854775808", "9223372036854775807"}) {
    SCOPED_TRACE(stored);
    // The count is put back to 3 on each pass because GetSignState resets a stale week to 0 in the
    // store.
    mStore->SetInt("signcount", 3);
    mStore->SetString("lastdailysignkey", stored);
    // Day 0 enabled and day 1 disabled together show a count of 0; had the count stayed at 3, day
    // 0 would read as finished.
    EXPECT_EQ(game().GetSignState(0), SignState::SignEnable);
    EXPECT_EQ(game().GetSignState(1), SignState::SignDisable);
  }
  // The pinned time outlives the test object, so it is released here. The checks above are
  // EXPECTs, which let the body reach this line even after a failure.
  DeviceClock::Unpin();
}

TEST_F(ModelGameTest, TrophyChangeRaisesThenPostsThenFlushes) {
  const size_t posted = Posted();
  std::vector<std::string> seen;
  // The listener runs inside SetPlayerTrophy, so what it records is the state halfway through the
  // setter. It captures locals by reference and must not fire after this body returns.
  GameEvent::PlayerTrophyChange.Add(this, [&] {
    seen.push_back("event sees " + std::to_string(game().PlayerTrophy()));
    seen.push_back(Posted() == posted ? "not posted yet" : "already posted");
    // The file holds 30 only if the flush has already happened; with no file yet the fallback -1
    // comes back.
    seen.push_back(Reopen().GetInt("playertrophy", -1) == 30 ? "already flushed" : "not flushed yet");
  });
  game().SetPlayerTrophy(30);
  EXPECT_EQ(seen, (std::vector<std::string>{"event sees 30", "not posted yet", "not flushed yet"}));
  ASSERT_EQ(Posted(), posted + 1);
  EXPECT_EQ(GooglePlayGameManager::Instance().postedScores().back(), 30);
  EXPECT_EQ(Reopen().GetInt("playertrophy", -1), 30);
}

TEST_F(ModelGameTest, CoinChangeRaisesOnlyItsOwnEventAndPostsNothing) {
  Listen();
  const size_t posted = Posted();
  game().SetPlayerCoin(15);
  EXPECT_EQ(coinEvents, 1);
  EXPECT_EQ(trophyEvents, 0);
  EXPECT_EQ(Posted(), posted);
}

TEST_F(ModelGameTest, MapIndexClampsToShadowColoursAndRaisesOnlyOnChange) {
  Listen();
  game().SetMapIndex(99);
  EXPECT_EQ(game().MapIndex(), 7);
  EXPECT_EQ(useMap, std::vector<int>{7});
  EXPECT_EQ(Reopen().GetInt("mapindex", -1), 7);
  // 7 equals the stored index, so no second event comes. Passing 99 again would raise one, because
  // it is compared before it is clamped.
  game().SetMapIndex(7);
  EXPECT_EQ(useMap, std::vector<int>{7});
  // Fewer shadow colours narrow the selectable maps.
  GameConst::Instance->MapShadowColor.resize(3);
  // With three colours the last index is 2, so 6 becomes 2. The limit is taken from GameConst at
  // the time of the call, not remembered from Initialize.
  game().SetMapIndex(6);
  EXPECT_EQ(game().MapIndex(), 2);
}

TEST_F(ModelGameTest, LongTicksRoundTripAsDecimalText) {
  // Far beyond 32 bits, so the value would not survive the integer accessors used for the other
  // fields.
  const int64_t ticks = 638'712'000'000'000'000;
  game().SetLastSignTicks(ticks);
  EXPECT_EQ(game().LastSignTicks(), ticks);
  EXPECT_EQ(Reopen().GetString("lastdailysignkey", ""), "638712000000000000");
}

TEST_F(ModelGameTest, LastUnlockMapIndexAloneIsNotFlushed) {
  game().SetLastUnlockMapIndex(4);
  EXPECT_EQ(game().LastUnlockMapIndex(), 4);
  // The value can already be read through the model but is only pending in the store. A run that
  // ended here would lose it.
  EXPECT_FALSE(Reopen().HasKey("lastunlockmap"));
  game().SetPlayerCoin(1);  // the next flushing change carries it along
  EXPECT_EQ(Reopen().GetInt("lastunlockmap", -1), 4);
}

TEST_F(ModelGameTest, UnlockMapUnlocksSelectsAndRecordsWithoutMovingTheNextAward) {
  Listen();
  game().UnlockMap(3);
  EXPECT_FALSE(game().IsMapLock(3));
  EXPECT_TRUE(game().IsMapLock(1));
  EXPECT_TRUE(game().IsMapLock(2));
  EXPECT_EQ(game().MapIndex(), 3);
  EXPECT_EQ(game().LastUnlockMapIndex(), 3);
  // The next award is the lowest locked map, not the one after the last unlocked: with 3 open, 1
  // is still next.
  EXPECT_EQ(game().LockMapIndex(), 1);
  EXPECT_EQ(useMap, std::vector<int>{3});
  EXPECT_EQ(unlockMap, std::vector<int>{3});

  PreferenceStore onDisk = Reopen();
  // In these keys 0 means unlocked and 1 locked.
  EXPECT_EQ(onDisk.GetInt("maplockstate3", -1), 0);
  EXPECT_EQ(onDisk.GetInt("mapindex", -1), 3);
  EXPECT_EQ(onDisk.GetInt("lastunlockmap", -1), 3);  // covered by the final flush

  // A later run reads the unlock back.
  Model::ResetForTesting();
  // The rebuilt models read the same bound store; the checks on onDisk above cover what a new
  // process would find in the file.
  Model::Instance().Initialize();
  EXPECT_FALSE(game().IsMapLock(3));
  EXPECT_TRUE(game().IsMapLock(2));
}

TEST_F(ModelGameTest, UseMapListenersRunBeforeTheLockIsWrittenUnlockMapListenersAfter) {
  // The listeners photograph the steps of UnlockMap(2). UseMap fires while the stored lock is
  // still 1. UnlockMap fires once the lock is 0 and the last index is 2, but the file still shows
  // 1, written by the flush that selecting the map caused. A last flush after the event brings the
  // file to 0.
  std::vector<std::string> seen;
  GameEvent::UseMap.Add(this, [&](int n) {
    seen.push_back("UseMap " + std::to_string(n) + " stored lock " +
                   std::to_string(mStore->GetInt("maplockstate2", -1)));
  });
  GameEvent::UnlockMap.Add(this, [&](int n) {
    seen.push_back("UnlockMap " + std::to_string(n) + " stored lock " +
                   std::to_string(mStore->GetInt("maplockstate2", -1)) + " last " +
                   std::to_string(game().LastUnlockMapIndex()) + " flushed " +
                   std::to_string(Reopen().GetInt("maplockstate2", -1)));
  });
  game().UnlockMap(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"UseMap 2 stored lock 1", "UnlockMap 2 stored lock 0 last 2 flushed 1"}));
  EXPECT_EQ(Reopen().GetInt("maplockstate2", -1), 0);
}

TEST_F(ModelGameTest, EveryMapUnlockedLeavesNoNextAward) {
  // Unlocking from the top down keeps map 1 locked until the last step, so the next award must
  // stay 1 throughout.
  for (int i = 7; i >= 1; --i) {
    EXPECT_EQ(game().LockMapIndex(), 1);
    game().UnlockMap(i);
  }
  // -1 means that no locked map is left; callers have to test for it before using the result as an
  // index.
  EXPECT_EQ(game().LockMapIndex(), -1);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(game().IsMapLock(i)) << i;
}

}  // namespace
}  // namespace sl
