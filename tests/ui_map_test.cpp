// The map screen and the map reward screen in the booted game: picking,
// using and unlocking maps, the confirmation and its price, and announcing
// a map that was won.
#include <gtest/gtest.h>

#include "model/GameConst.h"
#include "tests/ui_popup_fixture.h"
#include "ui/MapCell.h"

namespace sl {
namespace {

using test::PopupScreenTest;

// Drives the map screen the way a player does: each test boots to the menu, sets up ownership
// through the game model, opens the screen and taps widgets by their layout path. The helpers read
// the result back from the widgets themselves (buttons, locks, selection frames), so the tests can
// compare what is drawn with what the model holds. Unlocking a map through the model also puts it
// in use, which is why several tests call SetMapIndex(0) right after UnlockMap. The model has to
// be prepared before OpenMap wherever the test is about the state the screen opens in.
class MapScreenTest : public PopupScreenTest {
 protected:
  static std::string Cell(int i) { return "Panel/Cells/Cell" + std::to_string(i); }

  void OpenMap() {
    ui().ShowBox(UIBoxType::Map);
    // A failed ASSERT returns from this helper only; the failure is recorded, but the calling test
    // carries on with its next line.
    ASSERT_TRUE(Shown(UIBoxType::Map));
  }
  MapView& map() { return View<MapView>(UIBoxType::Map); }
  bool UseShown() { return At(UIBoxType::Map, "Panel/BtnUse").activeSelf(); }
  bool UnlockShown() { return At(UIBoxType::Map, "Panel/BtnUnlock").activeSelf(); }
  bool LockShown(int i) { return At(UIBoxType::Map, Cell(i) + "/LockImg").activeSelf(); }
  bool Selected(int i) { return WidgetAt<Image>(UIBoxType::Map, Cell(i) + "/SelectImg").enabled(); }
  // The one cell with its selection frame on, or -1 when none or several are.
  int SelectedCell() {
    int found = -1;
    for (int i = 0; i < GameModel::kMapCount; ++i)
      if (Selected(i)) {
        // A second lit frame gives up at once: with frames on cells 2 and 5, found is 2 when i
        // reaches 5, and the result is -1 rather than either cell. A test expecting a real index
        // therefore also proves that no other frame was left on.
        if (found != -1) return -1;
        found = i;
      }
    return found;
  }
  // Taps the locked map's cell, then the unlock button.
  void AskToUnlock(int i) {
    // Needs the map screen open and map i still locked, as the unlock button shows for a locked
    // selection only.
    ExpectClick(UIBoxType::Map, Cell(i));
    ASSERT_TRUE(UnlockShown());
    ExpectClick(UIBoxType::Map, "Panel/BtnUnlock");
  }
};

TEST_F(MapScreenTest, OpeningShowsEveryMapAsOwnedWithTheMapInUseSelectedAndNoButton) {
  BootToHud();
  game().UnlockMap(3);  // in use from now on
  // Drops what booting and unlocking recorded, so the comparison of the whole list at the end sees
  // just the entry made by opening the screen.
  analytics->clear();
  OpenMap();

  ASSERT_EQ(map().MapCellList.size(), static_cast<size_t>(GameModel::kMapCount));
  for (int i = 0; i < GameModel::kMapCount; ++i) {
    SCOPED_TRACE("map " + std::to_string(i));
    EXPECT_EQ(WidgetAt<Text>(UIBoxType::Map, Cell(i) + "/TxName").text(), GameConst::MapNames[static_cast<size_t>(i)]);
    EXPECT_EQ(WidgetAt<Image>(UIBoxType::Map, Cell(i) + "/Picture").spriteName(), "GUI/map" + std::to_string(i));
    EXPECT_EQ(LockShown(i), i != 0 && i != 3) << "map 0 never shows a lock; map 3 was unlocked";
  }
  EXPECT_EQ(SelectedCell(), 3);
  EXPECT_EQ(map().CurrentMapIndex(), 3);
  EXPECT_FALSE(UseShown());
  EXPECT_FALSE(UnlockShown());
  EXPECT_EQ(*analytics, std::vector<std::string>{"shop shop _open=map_shop"});
}

TEST_F(MapScreenTest, TappingACellSelectsItAndShowsTheButtonItsStateCallsFor) {
  BootToHud();
  game().UnlockMap(2);
  // Unlocking map 2 put it in use; going back to map 0 is what makes map 2 the "unlocked, not in
  // use" case below.
  game().SetMapIndex(0);
  OpenMap();

  // The rows run in order on one open screen, so each starts from the selection the previous one
  // left. The last row relies on this: it taps cell 7 while 7 is already selected.
  const struct {
    int tap;
    bool use, unlock;
  } cases[] = {
      {1, false, true},   // locked
      {2, true, false},   // unlocked, not in use
      {0, false, false},  // the map in use
      {7, false, true},
      {7, false, true},   // the selected cell again changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tap " + std::to_string(c.tap));
    AudioPlayer::ClearPlayed();
    ExpectClick(UIBoxType::Map, Cell(c.tap));
    EXPECT_EQ(Played("Button"), 1);
    EXPECT_EQ(SelectedCell(), c.tap);
    EXPECT_EQ(map().CurrentMapIndex(), c.tap);
    EXPECT_EQ(UseShown(), c.use);
    EXPECT_EQ(UnlockShown(), c.unlock);
  }
  EXPECT_EQ(game().MapIndex(), 0) << "selecting alone uses nothing";
}

TEST_F(MapScreenTest, UsingASelectedMapRaisesUseMapOnceAndSettlesTheScreenOnIt) {
  BootToHud();
  game().UnlockMap(2);
  game().SetMapIndex(0);
  OpenMap();
  std::vector<int> used;
  // Added after the setup calls, so only what the taps cause is recorded. Comparing the whole
  // vector with {2} also catches a second raise, which would give {2, 2}.
  GameEvent::UseMap.Add(this, [&used](int n) { used.push_back(n); });

  ExpectClick(UIBoxType::Map, Cell(2));
  ExpectClick(UIBoxType::Map, "Panel/BtnUse");
  EXPECT_EQ(used, std::vector<int>{2});
  EXPECT_EQ(game().MapIndex(), 2);
  EXPECT_EQ(SelectedCell(), 2);
  EXPECT_FALSE(UseShown());
  EXPECT_FALSE(UnlockShown());
  // The listener holds a reference to the local vector, so it must be gone before the test
  // returns; a later UseMap would otherwise write to a dead object.
  GameEvent::UseMap.Remove(this);
}

TEST_F(MapScreenTest, UnlockAsksFirstAndPaysTwoHundredTrophiesOnlyWhenTheyReach) {
  const struct {
    // 200 and 199 sit on either side of the price: 200 pays and leaves 0, 199 is refused and stays
    // 199.
    int trophies;
    bool unlocks;
  } cases[] = {{200, true}, {199, false}, {1000, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trophies) + " trophies");
    // A paid row leaves map 5 unlocked, and the next row needs it locked again, hence a new player
    // each time.
    NewPlayer();
    BootToHud();
    game().SetPlayerTrophy(c.trophies);
    OpenMap();
    AudioPlayer::ClearPlayed();
    AskToUnlock(5);

    // The question over the map screen, with the price drawn in orange and all three buttons.
    ASSERT_TRUE(Shown(UIBoxType::MessageBox));
    EXPECT_EQ(WidgetAt<Text>(UIBoxType::MessageBox, "Panel/TxTitle").text(), "UNLOCK MAP");
    const Text& question = WidgetAt<Text>(UIBoxType::MessageBox, "Panel/TxContent");
    EXPECT_EQ(question.text(), "Sure to use <color=#FD9744>200 trophy</color> to unlock map?");
    EXPECT_EQ(question.displayedText(), "Sure to use 200 trophy to unlock map?");
    const auto runs = question.Runs();
    // The colour tag splits the sentence into the text before it, the price and the text after it,
    // so the price is run 1. The ASSERT also keeps runs[1] from reading past the end.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "200 trophy");
    EXPECT_EQ(runs[1].color, test::Rgb(0xFD, 0x97, 0x44));
    for (const char* button : {"Panel/CloseBtn", "Panel/CancelBtn", "Panel/ConfirmBtn"})
      EXPECT_TRUE(At(UIBoxType::MessageBox, button).activeSelf()) << button;
    EXPECT_EQ(Click(UIBoxType::Map, Cell(1)), Button::ClickResult::Covered) << "the question is modal";
    EXPECT_EQ(game().PlayerTrophy(), c.trophies) << "nothing is paid before the confirmation";

    // The question closes on confirmation in both outcomes; a shortage shows only afterwards, as a
    // toast over the unchanged map screen.
    ExpectClick(UIBoxType::MessageBox, "Panel/ConfirmBtn");
    EXPECT_FALSE(Shown(UIBoxType::MessageBox));
    if (c.unlocks) {
      EXPECT_EQ(game().PlayerTrophy(), c.trophies - 200);
      EXPECT_FALSE(game().IsMapLock(5));
      EXPECT_EQ(game().MapIndex(), 5);
      EXPECT_EQ(game().LastUnlockMapIndex(), 5);
      EXPECT_FALSE(LockShown(5));
      EXPECT_EQ(SelectedCell(), 5);
      EXPECT_FALSE(UseShown());
      EXPECT_FALSE(UnlockShown());
      EXPECT_FALSE(Shown(UIBoxType::Toast));
    } else {
      EXPECT_TRUE(Shown(UIBoxType::Toast));
      EXPECT_EQ(messageBox().ToastTips(), "Trophy not enough!");
      EXPECT_EQ(Played("Hint"), 1);
      EXPECT_EQ(game().PlayerTrophy(), c.trophies);
      EXPECT_TRUE(game().IsMapLock(5));
      EXPECT_EQ(game().MapIndex(), 0);
      EXPECT_TRUE(LockShown(5));
      EXPECT_EQ(SelectedCell(), 5) << "the refused map stays selected";
      EXPECT_TRUE(UnlockShown());
    }
  }
}

TEST_F(MapScreenTest, CancellingOrClosingTheQuestionChangesNothing) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "close");
    NewPlayer();
    BootToHud();
    // More than the price of 200, so an unchanged balance comes from the player's choice and not
    // from a shortage.
    game().SetPlayerTrophy(500);
    OpenMap();
    AskToUnlock(1);
    ExpectClick(UIBoxType::MessageBox, cancel ? "Panel/CancelBtn" : "Panel/CloseBtn");
    EXPECT_FALSE(Shown(UIBoxType::MessageBox));
    EXPECT_EQ(game().PlayerTrophy(), 500);
    EXPECT_TRUE(game().IsMapLock(1));
    EXPECT_TRUE(LockShown(1));
    EXPECT_EQ(game().MapIndex(), 0);
  }
}

TEST_F(MapScreenTest, ItFollowsMapChangesOnlyWhileShown) {
  BootToHud();
  // Taken before the screen opens and compared as a difference, so listeners that other objects
  // registered during boot don't matter.
  const size_t useListeners = GameEvent::UseMap.count();
  const size_t unlockListeners = GameEvent::UnlockMap.count();
  OpenMap();
  EXPECT_EQ(GameEvent::UseMap.count(), useListeners + 1);
  EXPECT_EQ(GameEvent::UnlockMap.count(), unlockListeners + 1);

  // An unlock from elsewhere (a won map) shows at once.
  game().UnlockMap(6);
  EXPECT_FALSE(LockShown(6));
  EXPECT_EQ(SelectedCell(), 6);

  ui().HideBox(UIBoxType::Map);
  EXPECT_EQ(GameEvent::UseMap.count(), useListeners);
  EXPECT_EQ(GameEvent::UnlockMap.count(), unlockListeners);
}

TEST_F(MapScreenTest, CloseReturnsToTheMainMenu) {
  BootToHud();
  // Put up by hand, so that the check that closing hides it has something to prove.
  ui().ShowBox(UIBoxType::Dim);
  OpenMap();
  AudioPlayer::ClearPlayed();
  ExpectClick(UIBoxType::Map, "Panel/BtnClose");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_FALSE(Shown(UIBoxType::Map));
  EXPECT_FALSE(Shown(UIBoxType::Dim));
  EXPECT_TRUE(Shown(UIBoxType::Main));
  EXPECT_TRUE(Shown(UIBoxType::Hud));
}

// Covers the screen that reads the last unlocked map, which the model keeps apart from the map in
// use. UnlockMap sets both and SetMapIndex moves only the second, so the tests can make them
// differ and tell which one the screen follows and when equipping changes the other.
class MapRewardScreenTest : public PopupScreenTest {
 protected:
  MapRewardView& reward() { return View<MapRewardView>(UIBoxType::MapReward); }
};

TEST_F(MapRewardScreenTest, AnnouncesTheLastUnlockedMapAndEquipsIt) {
  BootToHud();
  game().UnlockMap(4);
  game().SetMapIndex(0);  // the player picked another map in between
  ui().ShowBox(UIBoxType::MapReward);
  ASSERT_TRUE(Shown(UIBoxType::MapReward));
  EXPECT_EQ(reward().RewardMapIndex(), 4);
  EXPECT_EQ(WidgetAt<Image>(UIBoxType::MapReward, "Panel/MapImage").spriteName(), "GUI/map4");
  EXPECT_EQ(WidgetAt<Text>(UIBoxType::MapReward, "Panel/TxMapName").text(), "West");

  AudioPlayer::ClearPlayed();
  ExpectClick(UIBoxType::MapReward, "Panel/BtnEquip");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_EQ(game().MapIndex(), 4);
  EXPECT_FALSE(Shown(UIBoxType::MapReward));
}

TEST_F(MapRewardScreenTest, CloseHidesWithoutEquipping) {
  BootToHud();
  game().UnlockMap(2);
  // With map 2 still in use, closing could not be told apart from equipping.
  game().SetMapIndex(0);
  ui().ShowBox(UIBoxType::MapReward);
  ExpectClick(UIBoxType::MapReward, "Panel/BtnClose");
  EXPECT_FALSE(Shown(UIBoxType::MapReward));
  EXPECT_EQ(game().MapIndex(), 0);
}

TEST_F(MapRewardScreenTest, StaysHiddenWhenTheStoredMapNamesNoMap) {
  // -1 means nothing was won; the others are what a damaged preference file can hold.
  for (int stored : {-1, 8, 99, -7}) {
    SCOPED_TRACE(stored);
    BootToHud();
    game().SetLastUnlockMapIndex(stored);
    ui().ShowBox(UIBoxType::MapReward);
    EXPECT_FALSE(Shown(UIBoxType::MapReward));
  }
}

TEST(MapScreenWiringTest, AMissingPartIsNamed) {
  const struct {
    const char* layout;
    const char* remove;
    // Both views' Wire functions share this signature, which lets one table cover the two layouts.
    bool (*wire)(GameObject&, std::string&);
    const char* reason;
  } cases[] = {
      {"ui/Map.json", "Panel/Cells/Cell7", &MapView::Wire, "Map/Panel/Cells/Cell7: missing"},
      {"ui/Map.json", "Panel/Cells/Cell4/LockImg", &MapView::Wire, "Map/Panel/Cells/Cell4/LockImg: missing"},
      {"ui/Map.json", "Panel/Cells/Cell0/SelectImg", &MapView::Wire, "Map/Panel/Cells/Cell0/SelectImg: missing"},
      {"ui/Map.json", "Panel/BtnUnlock", &MapView::Wire, "Map/Panel/BtnUnlock: missing"},
      {"ui/MapReward.json", "Panel/TxMapName", &MapRewardView::Wire, "MapReward/Panel/TxMapName: missing"},
      {"ui/MapReward.json", "Panel/BtnEquip", &MapRewardView::Wire, "MapReward/Panel/BtnEquip: missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remove);
    // The reason is searched for as a substring, so the returned text may hold more than it. The
    // second WireWithout call runs only when the check fails, to print the full text.
    EXPECT_NE(test::WireWithout(c.layout, c.remove, c.wire).find(c.reason), std::string::npos)
        << test::WireWithout(c.layout, c.remove, c.wire);
  }
}

}  // namespace
}  // namespace sl
