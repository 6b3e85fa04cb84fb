// The daily sign-in calendar in the booted game: a week of sign-ins on
// pinned dates, the seventh day's map or coins, the three looks of a day
// cell, and the one refresh subscription.
#include <gtest/gtest.h>

#include <utility>

#include "model/SignState.h"
#include "platform/SpriteManager.h"
#include "render/DrawList.h"
#include "render/SceneRenderer.h"
#include "tests/reward_flight_probe.h"
#include "tests/ui_popup_fixture.h"
#include "ui/DayCell.h"
#include "ui/RewardAnimationView.h"

namespace sl {
namespace {

using test::PopupScreenTest;
using test::Rgb;

// What a day cell shows: frame sprite, title sprite, title colour, amount colour.
struct Look {
  std::string icon, title;
  Color titleColor, numberColor;
  bool operator==(const Look&) const = default;
};

void PrintTo(const Look& l, std::ostream* os) {
  *os << "{" << l.icon << ", " << l.title << ", ";
  test::PrintTo(l.titleColor, os);
  *os << ", ";
  test::PrintTo(l.numberColor, os);
  *os << "}";
}

class DailySignScreenTest : public PopupScreenTest {
 protected:
  static std::string Day(int index) { return "Panel/Days/Day" + std::to_string(index + 1); }

  DailySignView& calendar() { return View<DailySignView>(UIBoxType::DailySign); }
  // Records reward animations from now on (the hub was emptied by the boot).
  void ListenForRewardAnimations() {
    animations.clear();
    GameEvent::OnRewardAnimation.Add(this, [this](std::string sprite, std::string trigger) {
      animations.push_back(sprite + " " + trigger);
    });
  }
  Look LookOf(int day) {
    return {WidgetAt<Image>(UIBoxType::DailySign, Day(day)).spriteName(),
            WidgetAt<Image>(UIBoxType::DailySign, Day(day) + "/Title").spriteName(),
            WidgetAt<Text>(UIBoxType::DailySign, Day(day) + "/Title/TxDay").color(),
            WidgetAt<Text>(UIBoxType::DailySign, Day(day) + "/TxNumber").color()};
  }
  static Look LookFor(SignState state) {
    switch (state) {
      case SignState::SignEnable:
        return {"GUI/DailyFrame01_s_Blue1", "GUI/DailyFrame01_s_Blue2", Rgb(52, 173, 252), Rgb(255, 151, 97)};
      case SignState::SignDisable:
        return {"GUI/DailyFrame01_n_Gray1", "GUI/DailyFrame01_n_Gray2", Rgb(124, 138, 151), Rgb(79, 95, 144)};
      case SignState::SignFinish:
        return {"GUI/DailyFrame01_n_Gray1", "GUI/DailyFrame01_n_Gray2", Rgb(200, 200, 200), Rgb(200, 200, 200)};
    }
    return {};
  }
  // Every cell looks as its state says: claimed before `next`, `next` claimable or not, the rest ahead.
  void ExpectCells(int next, bool nextClaimable) {
    for (int d = 0; d < DailySignView::kDayCount; ++d) {
      SCOPED_TRACE("day " + std::to_string(d + 1));
      const SignState want = d < next                     ? SignState::SignFinish
                             : d == next && nextClaimable ? SignState::SignEnable
                                                          : SignState::SignDisable;
      EXPECT_EQ(game().GetSignState(d), want);
      EXPECT_EQ(LookOf(d), LookFor(want));
      EXPECT_EQ(At(UIBoxType::DailySign, Day(d) + "/Stamp").activeSelf(), want == SignState::SignFinish)
          << "a claimed day, and only one, carries the stamp";
      // Only the day to claim shows its badge; the seventh day's button is grey unless it is that day.
      if (d < DailySignView::kDayCount - 1)
        EXPECT_EQ(At(UIBoxType::DailySign, Day(d) + "/Claim").activeSelf(), want == SignState::SignEnable);
      else
        EXPECT_EQ(WidgetAt<Image>(UIBoxType::DailySign, Day(d) + "/BtnDay7Sign").material().empty(),
                  want == SignState::SignEnable);
    }
  }
  // The claim controls drawn in the calendar: pressable-looking and grey ones.
  std::pair<int, int> ClaimDraws() {
    render::SceneRenderer renderer;
    render::DrawList list;
    renderer.Build(app->scene(), {720, 1280}, list);
    const Sprite* claim = SpriteManager::Instance().GetSprite("GUI", "Btn_Green");
    int bright = 0, grey = 0;
    for (const render::DrawCmd& c : list.cmds)
      if (c.type == render::CmdType::Sprite && c.src == claim->rect) ++(c.grayscale ? grey : bright);
    return {bright, grey};
  }

  std::vector<std::string> animations;
};

// A claim's icons leave the tapped cell's picture and fly to the counter
// they add to; a level has none, so its hearts rise out of the cell and
// fade. None covers the cell's amount ("x10").
TEST_F(DailySignScreenTest, AClaimFliesItsIconsFromTheTappedCellToItsCounter) {
  const struct {
    int day;
    const char* counter;  // under the heads-up bar
  } cases[] = {{0, "BtnTrophy/Icon"}, {1, "Coin/Icon"}, {2, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE("day " + std::to_string(c.day + 1));
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 21 + c.day, 9, 30));
    Boot();
    ui().HideBox(UIBoxType::Tutorial);
    const auto& icons = Screen(UIBoxType::Hud).parent()->Find("RewardAnimation")->GetComponent<RewardAnimationView>()->AnimationImage;
    auto rectOf = [&](UIBoxType t, const std::string& path) { return At(t, path).GetComponent<RectTransform>()->WorldRect(); };
    const Rect picture = rectOf(UIBoxType::DailySign, Day(c.day) + "/Icon");
    const Rect amount = rectOf(UIBoxType::DailySign, Day(c.day) + "/TxNumber");
    ExpectClick(UIBoxType::DailySign, Day(c.day) + "/Button");
    const test::FlightTrace t = test::TraceFlight(icons, amount, 2 * 60, [this] { app->Step(); });
    test::ExpectFlight(t, icons.size(), picture,
                       c.counter ? std::optional<Rect>(rectOf(UIBoxType::Hud, c.counter)) : std::nullopt);
  }
}

TEST_F(DailySignScreenTest, AWeekOfSignInsPaysEachDayOnceAndTheSeventhAMap) {
  const struct {
    int trophies, coins, levels;
    const char* animation;
  } rewards[] = {
      {10, 0, 0, "Icon_ColorIcon_Trophy02_l win"}, {0, 20, 0, "itemicon_coin_gold_dollar win"},
      {0, 0, 1, "Icon_Heart win"},                 {30, 0, 0, "Icon_ColorIcon_Trophy02_l win"},
      {0, 40, 0, "itemicon_coin_gold_dollar win"}, {0, 0, 1, "Icon_Heart win"},
  };
  // Monday to Saturday, a start each morning.
  for (int d = 0; d < 6; ++d) {
    SCOPED_TRACE("day " + std::to_string(d + 1));
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 21 + d, 9, 30));
    Boot();
    ASSERT_TRUE(Shown(UIBoxType::DailySign)) << "a new calendar day opens the calendar";
    ui().HideBox(UIBoxType::Tutorial);
    ExpectCells(d, true);
    ListenForRewardAnimations();
    const int trophies = game().PlayerTrophy(), coins = game().PlayerCoin(), level = game().PlayerLevel();

    ExpectClick(UIBoxType::DailySign, Day(d) + "/Button");
    EXPECT_EQ(Played("Button"), 1);
    EXPECT_EQ(game().PlayerTrophy(), trophies + rewards[d].trophies);
    EXPECT_EQ(game().PlayerCoin(), coins + rewards[d].coins);
    EXPECT_EQ(game().PlayerLevel(), level + rewards[d].levels);
    EXPECT_EQ(animations, std::vector<std::string>{rewards[d].animation});
    ExpectCells(d + 1, false);

    // A second tap the same day pays nothing and makes no sound.
    AudioPlayer::ClearPlayed();
    ExpectClick(UIBoxType::DailySign, Day(d) + "/Button");
    EXPECT_EQ(Played("Button"), 0);
    EXPECT_EQ(game().PlayerTrophy(), trophies + rewards[d].trophies);
    EXPECT_EQ(game().DailySignCount(), d + 1);
  }

  // Sunday: map 1 is the lowest locked map, so the seventh day pays it.
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 27, 20, 0));
  Boot();
  ui().HideBox(UIBoxType::Tutorial);
  ExpectCells(6, true);
  EXPECT_TRUE(calendar().Day7MapReward->activeSelf());
  EXPECT_FALSE(calendar().Day7NormalReward->activeSelf());
  ListenForRewardAnimations();
  const int coins = game().PlayerCoin();
  ExpectClick(UIBoxType::DailySign, Day(6) + "/BtnDay7Sign");
  EXPECT_FALSE(game().IsMapLock(1));
  EXPECT_EQ(game().MapIndex(), 1);
  EXPECT_EQ(game().PlayerCoin(), coins);
  EXPECT_TRUE(animations.empty()) << "the map is announced by its own screen";
  ExpectCells(7, false);

  ASSERT_TRUE(Shown(UIBoxType::MapReward));
  EXPECT_EQ(WidgetAt<Image>(UIBoxType::MapReward, "Panel/MapImage").spriteName(), "GUI/map1");
  EXPECT_EQ(WidgetAt<Text>(UIBoxType::MapReward, "Panel/TxMapName").text(), "Desert");
  // The announcement draws over the calendar and takes its taps.
  ExpectClick(UIBoxType::MapReward, "Panel/BtnEquip");
  EXPECT_FALSE(Shown(UIBoxType::MapReward));
  EXPECT_TRUE(Shown(UIBoxType::DailySign));

  // The next Monday starts a new week at day 1.
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 28, 8, 0));
  Boot();
  ui().HideBox(UIBoxType::Tutorial);
  ExpectCells(0, true);
}

// Day 1 of a first run: one bright claim badge on the first cell and a grey
// seventh-day button; on the seventh day only that button is bright.
TEST_F(DailySignScreenTest, OnlyWhatClaimsLooksPressable) {
  Boot();
  ui().HideBox(UIBoxType::Tutorial);
  ASSERT_TRUE(Shown(UIBoxType::DailySign));
  EXPECT_EQ(ClaimDraws(), std::make_pair(1, 1));
  ExpectClick(UIBoxType::DailySign, Day(0) + "/Button");
  EXPECT_EQ(ClaimDraws(), std::make_pair(0, 1)) << "nothing to claim until tomorrow";
  for (int d = 1; d < 6; ++d) {
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 21 + d, 9, 30));
    Boot();
    ui().HideBox(UIBoxType::Tutorial);
    ExpectClick(UIBoxType::DailySign, Day(d) + "/Button");
  }
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 27, 9, 30));
  Boot();
  ui().HideBox(UIBoxType::Tutorial);
  EXPECT_EQ(ClaimDraws(), std::make_pair(1, 0));
}

TEST_F(DailySignScreenTest, WithEveryMapUnlockedTheSeventhDayPaysOneHundredCoins) {
  BootToHud();
  for (int m = 1; m < GameModel::kMapCount; ++m) game().UnlockMap(m);
  game().SetMapIndex(0);
  // Six days signed, the last one yesterday.
  game().SetDailySignCount(6);
  game().SetLastSignTicks(DeviceClock::FromCivil(2026, 12, 26));
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 27, 12, 0));
  Boot();
  ui().HideBox(UIBoxType::Tutorial);
  ASSERT_TRUE(Shown(UIBoxType::DailySign));
  EXPECT_FALSE(calendar().Day7MapReward->activeSelf());
  EXPECT_TRUE(calendar().Day7NormalReward->activeSelf());
  ListenForRewardAnimations();
  const int coins = game().PlayerCoin();

  ExpectClick(UIBoxType::DailySign, Day(6) + "/Button");
  EXPECT_EQ(game().PlayerCoin(), coins + 100);
  EXPECT_EQ(game().MapIndex(), 0);
  EXPECT_EQ(animations, std::vector<std::string>{"itemicon_coin_gold_dollar win"});
  EXPECT_FALSE(Shown(UIBoxType::MapReward));
  ExpectCells(7, false);
}

TEST_F(DailySignScreenTest, TheThreeLooksOfADayCell) {
  BootToHud();
  // Two days signed, the last yesterday: claimed, claimable, ahead.
  game().SetDailySignCount(2);
  game().SetLastSignTicks(DeviceClock::FromCivil(2026, 12, 22));
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
  ui().ShowBox(UIBoxType::DailySign);
  ExpectCells(2, true);
  for (int d = 0; d < DailySignView::kDayCount; ++d)
    EXPECT_EQ(calendar().DayCellArray[static_cast<size_t>(d)]->Index(), d);

  // Claiming turns that cell grey with the claimed colours; the others keep theirs.
  ExpectClick(UIBoxType::DailySign, Day(2) + "/Button");
  ExpectCells(3, false);

  // A tap on a day ahead does nothing.
  AudioPlayer::ClearPlayed();
  ExpectClick(UIBoxType::DailySign, Day(5) + "/Button");
  EXPECT_EQ(Played("Button"), 0);
  EXPECT_EQ(game().DailySignCount(), 3);
}

// The grey seventh day, tapped on its cell or its button, says how many more
// days it needs; once only the waiting is left it says when it opens. A
// claimable seventh day claims without a word.
TEST_F(DailySignScreenTest, TheGreySeventhDaySaysHowManyMoreDaysItNeeds) {
  struct Case {
    int signed_;       // days of the week claimed
    int lastSignDay;   // December day of the last claim
    const char* tips;  // nullptr: claimable, no toast
  } cases[] = {
      {0, 0, "6 more days until Day 7!"},   // a first run, day 1 claimable
      {2, 23, "4 more days until Day 7!"},  // claimed today
      {2, 22, "4 more days until Day 7!"},  // day 3 claimable today
      {5, 22, "1 more day until Day 7!"},
      {6, 23, "Day 7 opens tomorrow!"},
      {6, 22, nullptr},
  };
  for (const Case& c : cases) {
    for (const char* target : {"/Button", "/BtnDay7Sign"}) {
      SCOPED_TRACE(std::to_string(c.signed_) + " signed, " + target);
      BootToHud();
      game().SetDailySignCount(c.signed_);
      game().SetLastSignTicks(c.lastSignDay ? DeviceClock::FromCivil(2026, 12, c.lastSignDay) : 0);
      DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
      ui().HideBox(UIBoxType::Toast);
      ui().ShowBox(UIBoxType::DailySign);
      ExpectClick(UIBoxType::DailySign, Day(6) + target);
      if (c.tips) {
        ASSERT_TRUE(Shown(UIBoxType::Toast));
        EXPECT_EQ(WidgetAt<Text>(UIBoxType::Toast, "Bg/Tips").text(), c.tips);
        EXPECT_EQ(game().DailySignCount(), c.signed_) << "nothing was claimed";
      } else {
        EXPECT_FALSE(Shown(UIBoxType::Toast));
        EXPECT_EQ(game().DailySignCount(), 7);
      }
    }
  }
}

TEST_F(DailySignScreenTest, TheRefreshIsSubscribedOnceAndKeptWhileHidden) {
  Boot();  // a first run opens the calendar
  ASSERT_TRUE(Shown(UIBoxType::DailySign));
  EXPECT_EQ(GameEvent::OnDailySign.count(), 1u);
  ui().ShowBox(UIBoxType::DailySign);
  ui().HideBox(UIBoxType::DailySign);
  ui().ShowBox(UIBoxType::DailySign);
  EXPECT_EQ(GameEvent::OnDailySign.count(), 1u);

  // A claim made while the calendar is hidden still refreshes its cells.
  ui().HideBox(UIBoxType::DailySign);
  game().DailySign(0);
  EXPECT_EQ(LookOf(0), LookFor(SignState::SignFinish));
}

TEST_F(DailySignScreenTest, CloseHidesTheCalendar) {
  Boot();
  ui().HideBox(UIBoxType::Tutorial);
  ASSERT_TRUE(Shown(UIBoxType::DailySign));
  ExpectClick(UIBoxType::DailySign, "Panel/BtnClose");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_FALSE(Shown(UIBoxType::DailySign));
  EXPECT_EQ(game().DailySignCount(), 0);
}

TEST(DailySignWiringTest, ACellOrObjectMissingAPartIsNamed) {
  const struct {
    const char* remove;
    const char* reason;
  } cases[] = {
      {"Panel/Days/Day4", "DailySign/Panel/Days/Day4: missing"},
      {"Panel/Days/Day2/Button", "DailySign/Panel/Days/Day2: lacks a button on Button"},
      {"Panel/Days/Day7/Title", "DailySign/Panel/Days/Day7: lacks an image on Title"},
      {"Panel/Days/Day5/Title/TxDay", "DailySign/Panel/Days/Day5: lacks a text on Title/TxDay"},
      {"Panel/Days/Day1/TxNumber", "DailySign/Panel/Days/Day1: lacks a text on TxNumber"},
      {"Panel/Days/Day7/Day7NormalReward", "DailySign/Panel/Days/Day7/Day7NormalReward: missing"},
      {"Panel/Days/Day7/BtnDay7Sign", "DailySign/Panel/Days/Day7/BtnDay7Sign: missing"},
      {"Panel/BtnClose", "DailySign/Panel/BtnClose: missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remove);
    const std::string reason = test::WireWithout("ui/DailySign.json", c.remove, &DailySignView::Wire);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace sl
