// The seven-day sign-in calendar: cell states through a pinned clock, the
// week resets and the reward of each day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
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
#include "ui/UIBoxBase.h"
#include "ui/UIManager.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// A screen that counts how often it was asked to show.
class CountingBox : public UIBoxBase {
 public:
  int shown = 0;
  void ShowBox() override {
    // Counts the request first, then lets the base class do its normal work, so the screen still
    // behaves as a real one.
    ++shown;
    UIBoxBase::ShowBox();
  }
};

// Turns a local date and time into clock ticks; leaving out the hour and minute gives midnight,
// the form in which sign-ins are stored.
int64_t At(int y, int mo, int d, int h = 0, int mi = 0) { return DeviceClock::FromCivil(y, mo, d, h, mi); }

// 2025-01-01 is a Wednesday; the week around it runs Monday 2024-12-30 to Sunday 2025-01-05.
const int64_t kMon = At(2024, 12, 30);
// These dates are computed by FromCivil at program start, before main runs the tests. kNextMon
// lies exactly seven days after kMon.
const int64_t kWed = At(2025, 1, 1);
const int64_t kThu = At(2025, 1, 2);
const int64_t kSun = At(2025, 1, 5);
const int64_t kNextMon = At(2025, 1, 6);
// One hour in ticks: 36,000,000,000 / 3,600 gives 10,000,000 ticks a second, or 100 ns each.
constexpr int64_t kHour = 36'000'000'000;

// Fixture for the calendar: a store in a temporary directory, a UIManager with two counting
// screens, and a log of reward events. Tests pin the clock, act through game() and then read
// Cells(), the totals, the log and the counters.
class ModelSignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sl-model-sign-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    mDir = tmpl;
    mStore = std::make_unique<PreferenceStore>(mDir + "/prefs.json");
    PlayerPrefs::Bind(mStore.get());
    test::ResetGameState();

    auto& gameConst = mScene.CreateObject("GameConst").AddComponent<GameConst>();
    gameConst.MapShadowColor.assign(8, Color::black());
    GameObject& uiRoot = mScene.CreateObject("UIRoot");
    mUI = &uiRoot.AddComponent<UIManager>();
    // Screen creates the object for the manager's slot and fills mDailySign on the way, so the
    // test can count openings of the same object the manager shows.
    mUI->UIDailySign = &Screen(uiRoot, "DailySign", mDailySign);
    mUI->UIMapReward = &Screen(uiRoot, "MapReward", mMapReward);
    mScene.Load();
    mUI->Initialize();

    // Both events write to one log, so comparing it also checks their order: the animation comes
    // before the signed day.
    GameEvent::OnRewardAnimation.Add(this, [this](std::string icon, std::string trigger) {
      log.push_back("animation " + icon + " " + trigger);
    });
    GameEvent::OnDailySign.Add(this, [this](int day) { log.push_back("signed " + std::to_string(day)); });
    Model::Instance().Initialize();
  }

  void TearDown() override {
    // Done here and not in the tests, so the clock is released even when an ASSERT leaves a body
    // early.
    DeviceClock::Unpin();
    test::ResetGameState();
    UIManager::instance = nullptr;  // the scene, and its manager, go with the fixture
    PlayerPrefs::Bind(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
  }

  // The box is passed as a reference to the pointer so that the fixture's field can be set. The
  // object starts inactive, as a closed screen.
  GameObject& Screen(GameObject& root, const char* name, CountingBox*& box) {
    GameObject& obj = root.AddChild(name);
    box = &obj.AddComponent<CountingBox>();
    obj.SetActive(false);
    return obj;
  }

  GameModel& game() { return Model::Instance().Game(); }

  // The states of the seven cells as the calendar would see them now.
  std::string Cells() {
    // One letter a day: E can be signed now, - cannot, F is done. This is not a pure read:
    // GetSignState may reset a stale week, so a count of 3 from last week turns into 0 during the
    // first call and the result is E------.
    std::string s;
    for (int day = 0; day < 7; ++day) {
      switch (game().GetSignState(day)) {
        case SignState::SignEnable: s += 'E'; break;
        case SignState::SignDisable: s += '-'; break;
        case SignState::SignFinish: s += 'F'; break;
      }
    }
    return s;
  }

  // A week in progress: `count` sign-ins, the last on the day that began at `lastMidnight`.
  void Signed(int count, int64_t lastMidnight) {
    // Goes through the setters and not DailySign, which would also pay a reward and stamp today's
    // date.
    game().SetDailySignCount(count);
    game().SetLastSignTicks(lastMidnight);
  }

  std::string mDir;
  std::unique_ptr<PreferenceStore> mStore;
  Scene mScene;
  UIManager* mUI = nullptr;
  CountingBox* mDailySign = nullptr;
  CountingBox* mMapReward = nullptr;
  std::vector<std::string> log;
};

TEST_F(ModelSignTest, CalendarWeekStartsOnMonday) {
  // Guards the dates used below: weekdays count from Monday as 0 to Sunday as 6, and the reset
  // rules depend on that order.
  ASSERT_EQ(DeviceClock::Weekday(kMon), 0);
  ASSERT_EQ(DeviceClock::Weekday(kWed), 2);
  ASSERT_EQ(DeviceClock::Weekday(kSun), 6);
}

TEST_F(ModelSignTest, FreshInstallOpensTheCalendarWithOnlyDayZeroEnabled) {
  DeviceClock::Pin(kWed + 15 * kHour);
  game().CheckDailySign();
  EXPECT_EQ(mDailySign->shown, 1);
  EXPECT_EQ(Cells(), "E------");
}

TEST_F(ModelSignTest, SignOnWednesdayAfternoonFinishesTheDayUntilMidnight) {
  DeviceClock::Pin(kWed + 15 * kHour);
  game().DailySign(0);
  EXPECT_EQ(game().DailySignCount(), 1);
  // The stored time is the midnight that began the day, not 15:00. That is why the next day opens
  // at kThu exactly and not 24 hours after the sign-in.
  EXPECT_EQ(game().LastSignTicks(), kWed);
  EXPECT_EQ(game().PlayerTrophy(), 10);
  EXPECT_EQ(log, (std::vector<std::string>{"animation Icon_ColorIcon_Trophy02_l win", "signed 0"}));
  EXPECT_EQ(Cells(), "F------");

  DeviceClock::Pin(kThu - 1);  // one tick before midnight
  EXPECT_EQ(Cells(), "F------");
  game().CheckDailySign();
  // Today is already signed, so the check opens nothing.
  EXPECT_EQ(mDailySign->shown, 0);

  DeviceClock::Pin(kThu);
  // A count of 1 makes day 0 finished and, on a new date, day 1 the one on offer.
  EXPECT_EQ(Cells(), "FE-----");
  game().CheckDailySign();
  EXPECT_EQ(mDailySign->shown, 1);
}

// One staged week: count and lastMidnight go to Signed, now is pinned, and reset says whether the
// count must drop to 0.
struct ResetCase {
  const char* name;
  int count;
  int64_t lastMidnight;
  int64_t now;
  bool reset;
};

TEST_F(ModelSignTest, WeekResetRules) {
  // A week ends when the weekday has gone back (Sunday 6 to Monday 0), when more than seven whole
  // days have passed, or when the clock is before the last sign-in. Monday to the next Monday at
  // 10:00 is seven whole days and keeps the count; 30 hours after that Monday's midnight is
  // Tuesday 06:00, day eight, and resets, although Tuesday is a later weekday than Monday.
  const std::vector<ResetCase> cases = {
      {"Sunday then Monday: a new week", 3, kSun, kNextMon + 9 * kHour, true},
      {"Monday then Thursday of the same week", 1, kMon, kThu + 8 * kHour, false},
      {"Monday then the Monday after: seven days", 1, kMon, kNextMon + 10 * kHour, false},
      {"Monday then the Tuesday after: eight days", 1, kMon, kNextMon + 30 * kHour, true},
      {"clock set back a week onto the same weekday", 2, kWed + 7 * GameModel::TicksPerDay, kWed + 12 * kHour, true},
      {"clock set back to an earlier weekday", 2, At(2025, 1, 3), kWed + 12 * kHour, true},
      {"two weeks later on the same weekday", 4, kWed, kWed + 14 * GameModel::TicksPerDay, true},
      {"a full week stays full on its Sunday", 7, kSun, kSun + 20 * kHour, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Signed(c.count, c.lastMidnight);
    DeviceClock::Pin(c.now);
    // Called for its side effect: asking for a cell's state is what applies the reset, so the day
    // passed does not matter.
    game().GetSignState(3);
    EXPECT_EQ(game().DailySignCount(), c.reset ? 0 : c.count);
    EXPECT_EQ(mStore->GetInt("signcount", -1), c.reset ? 0 : c.count);
  }
}

TEST_F(ModelSignTest, ResetWeekOffersDayZeroAgain) {
  Signed(3, kSun);
  DeviceClock::Pin(kNextMon + 9 * kHour);
  EXPECT_EQ(Cells(), "E------");
  // A second store reads the file, so the reset has been written out and is not just pending.
  EXPECT_EQ(PreferenceStore(mDir + "/prefs.json").GetInt("signcount", -1), 0);  // flushed
}

TEST_F(ModelSignTest, SkippedMondayThenTuesdayResets) {
  Signed(1, kMon);
  DeviceClock::Pin(kNextMon + 10 * kHour);
  // Exactly a week after the last sign-in the count of 1 is kept, so day 1 is on offer.
  EXPECT_EQ(Cells(), "FE-----");
  DeviceClock::Pin(kNextMon + 34 * kHour);  // Tuesday 10:00
  EXPECT_EQ(Cells(), "E------");
}

TEST_F(ModelSignTest, ClockSetBackBeforeTheLastSignInOfTheSameWeekdayResets) {
  Signed(2, kWed);
  // This is Wednesday 2024-12-25 at 11:00, a week before the stored sign-in. The weekday is the
  // same, so only the negative distance reveals the change.
  DeviceClock::Pin(kWed - 7 * GameModel::TicksPerDay + 11 * kHour);
  EXPECT_EQ(Cells(), "E------");
}

TEST_F(ModelSignTest, AWholeWeekOfSignInsFillsTheCalendar) {
  for (int day = 0; day < 7; ++day) {
    // Day 0 is Monday 08:00, day 1 Tuesday 08:00, and so on up to Sunday.
    DeviceClock::Pin(kMon + day * GameModel::TicksPerDay + 8 * kHour);
    ASSERT_EQ(game().GetSignState(day), SignState::SignEnable) << day;
    game().DailySign(day);
  }
  EXPECT_EQ(Cells(), "FFFFFFF");
  // Trophies are 10 from day 0 plus 30 from day 3; coins below are 20 from day 1 plus 40 from day
  // 4; the level goes from 1 to 3 through days 2 and 5.
  EXPECT_EQ(game().PlayerTrophy(), 40);
  EXPECT_EQ(game().PlayerCoin(), 60);
  EXPECT_EQ(game().PlayerLevel(), 3);
  EXPECT_FALSE(game().IsMapLock(1));
  DeviceClock::Pin(kNextMon + 8 * kHour);
  EXPECT_EQ(Cells(), "E------");
}

// What one day adds, as differences and not totals, with the icon its animation must name.
struct RewardCase {
  int day;
  int trophy, coin, level;
  const char* icon;
};

TEST_F(ModelSignTest, EachDayPaysItsRewardThroughTheSetters) {
  const std::vector<RewardCase> cases = {
      {0, 10, 0, 0, "Icon_ColorIcon_Trophy02_l"}, {1, 0, 20, 0, "itemicon_coin_gold_dollar"},
      {2, 0, 0, 1, "Icon_Heart"},                 {3, 30, 0, 0, "Icon_ColorIcon_Trophy02_l"},
      {4, 0, 40, 0, "itemicon_coin_gold_dollar"}, {5, 0, 0, 1, "Icon_Heart"},
  };
  // All six rows run under one pinned morning: DailySign pays for the day it is given without
  // asking GetSignState, so deciding whether a day is open is left to its caller.
  DeviceClock::Pin(kWed + 9 * kHour);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    log.clear();
    // Totals build up from row to row, so the values before the call are kept and only the
    // difference is checked.
    const int trophy = game().PlayerTrophy(), coin = game().PlayerCoin(), level = game().PlayerLevel();
    const size_t posted = GooglePlayGameManager::Instance().postedScores().size();
    game().DailySign(c.day);
    EXPECT_EQ(game().PlayerTrophy() - trophy, c.trophy);
    EXPECT_EQ(game().PlayerCoin() - coin, c.coin);
    EXPECT_EQ(game().PlayerLevel() - level, c.level);
    // Of these rewards only trophies reach the leaderboard: one post for days 0 and 3, none for
    // the others.
    EXPECT_EQ(GooglePlayGameManager::Instance().postedScores().size() - posted, c.trophy ? 1u : 0u);
    EXPECT_EQ(log, (std::vector<std::string>{std::string("animation ") + c.icon + " win",
                                             "signed " + std::to_string(c.day)}));
  }
  EXPECT_EQ(mMapReward->shown, 0);
}

TEST_F(ModelSignTest, DaySixUnlocksTheFirstLockedMapWithoutAnimation) {
  std::vector<int> used, unlocked;
  GameEvent::UseMap.Add(this, [&](int n) { used.push_back(n); });
  GameEvent::UnlockMap.Add(this, [&](int n) { unlocked.push_back(n); });
  // Opening map 4 first leaves a gap, which shows that day 6 awards the lowest locked map, 1, and
  // not 5.
  game().UnlockMap(4);
  used.clear();
  unlocked.clear();
  // Six sign-ins with the last on Tuesday make day 6 the open cell on Wednesday.
  Signed(6, kWed - GameModel::TicksPerDay);
  DeviceClock::Pin(kWed + 9 * kHour);
  ASSERT_EQ(game().GetSignState(6), SignState::SignEnable);

  game().DailySign(6);
  EXPECT_FALSE(game().IsMapLock(1));
  EXPECT_TRUE(game().IsMapLock(2));
  EXPECT_EQ(game().MapIndex(), 1);
  EXPECT_EQ(game().LastUnlockMapIndex(), 1);
  EXPECT_EQ(used, std::vector<int>{1});
  EXPECT_EQ(unlocked, std::vector<int>{1});
  EXPECT_EQ(mMapReward->shown, 1);
  EXPECT_EQ(game().PlayerCoin(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"signed 6"});
}

TEST_F(ModelSignTest, DaySixPaysCoinsOnceEveryMapIsUnlocked) {
  // With maps 1 to 7 open LockMapIndex has nothing to offer, so day 6 falls back to 100 coins with
  // the usual coin animation.
  for (int i = 1; i < 8; ++i) game().UnlockMap(i);
  DeviceClock::Pin(kWed + 9 * kHour);
  game().DailySign(6);
  EXPECT_EQ(game().PlayerCoin(), 100);
  EXPECT_EQ(mMapReward->shown, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"animation itemicon_coin_gold_dollar win", "signed 6"}));
}

TEST_F(ModelSignTest, ADayOutsideTheCalendarIsRecordedButPaysNothing) {
  DeviceClock::Pin(kWed + 9 * kHour);
  game().DailySign(7);
  // The count goes up by one whatever day is passed; day 7 gives 1, not 8.
  EXPECT_EQ(game().DailySignCount(), 1);
  EXPECT_EQ(game().LastSignTicks(), kWed);
  EXPECT_EQ(game().PlayerTrophy(), 0);
  EXPECT_EQ(game().PlayerCoin(), 0);
  EXPECT_EQ(game().PlayerLevel(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"signed 7"});
}

TEST_F(ModelSignTest, SignInWithNobodyListeningStillPays) {
  GameEvent::ClearAllForTesting();
  DeviceClock::Pin(kWed + 9 * kHour);
  game().DailySign(1);
  EXPECT_EQ(game().PlayerCoin(), 20);
}

TEST_F(ModelSignTest, NoScreenManagerMeansNothingOpens) {
  UIManager::instance = nullptr;
  DeviceClock::Pin(kWed);
  game().CheckDailySign();
  // The map is still unlocked although its reward screen cannot be shown: the reward does not
  // depend on the UI.
  game().DailySign(6);
  EXPECT_EQ(mDailySign->shown, 0);
  EXPECT_FALSE(game().IsMapLock(1));
}

}  // namespace
}  // namespace sl
