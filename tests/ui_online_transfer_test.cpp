// Backing the game up and restoring it from the settings with a fake online
// service: the buttons only with a service, the wait and the code or the
// failure, the keypad and typed keys, the question only when this device's
// game is newer, every failure told, and late answers dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlayerPrefManager.h"
#include "model/TutorialModel.h"
#include "platform/RectTransform.h"
#include "platform/TypedKeys.h"
#include "tests/online_services_fake.h"
#include "tests/ui_screen_fixture.h"
#include "ui/CodeEntryView.h"
#include "ui/RestoreAskView.h"
#include "ui/SettingView.h"

namespace sl {
namespace {

// Plays backup and restore through taps and typed keys, while the fake service keeps each
// request's callback until the test answers it. A restore goes from the settings to the code
// entry, then the offer either is applied at once or first opens a question, and the same question
// screen tells the result. Late answers are tried by closing a screen or destroying the app before
// the kept callback is called. The current service and the install offer are set through static
// calls, so they are not tied to one screen.
constexpr const char* kBackupBtn = "UIRoot/Setting/Panel/OnlineRow/BtnBackup";
constexpr const char* kRestoreBtn = "UIRoot/Setting/Panel/OnlineRow/BtnRestore";
constexpr const char* kEntryCode = "UIRoot/CodeEntry/Panel/CodeFrame/CodeText";
constexpr const char* kEntryMessage = "UIRoot/CodeEntry/Panel/MessageText";
constexpr const char* kQuestion = "UIRoot/RestoreAsk/Panel/QuestionText";

class OnlineTransferTest : public test::UIScreenTest {
 protected:
  void SetUp() override {
    UIScreenTest::SetUp();
    BootReturningPlayer();
  }
  // Needs the main menu uncovered, as it taps the gear there. A loop that calls this again has to
  // close the settings first.
  void OpenSettings() {
    Tap("UIRoot/Main/BtnSetting");
    StepSeconds(0.3f);  // past the new controls' press guard
  }
  // Waits a second time because the entry's own controls have just appeared too.
  void OpenEntry() {
    OpenSettings();
    Tap(kRestoreBtn);
    StepSeconds(0.3f);
  }
  // Each character is the end of a key's object name, so 'K' taps "KeyK". It must be a character
  // that has a key on the keypad.
  void TapKeys(const std::string& keys) {
    for (char c : keys) Tap(std::string("UIRoot/CodeEntry/Panel/Keypad/Key") + c);
  }
  // Sends the request only with a full code of eight characters, since OK is disabled for fewer.
  void EnterCode(const std::string& keys) {
    OpenEntry();
    TapKeys(keys);
    Tap("UIRoot/CodeEntry/Panel/Keypad/BtnOk");
  }
  CodeEntryView& Entry() { return *Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>(); }
  void Answer(const RestoreOffer& offer) {
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_FALSE(online.restoreAsks.empty());
    // Answers the newest request. The callback stays in the list, so it can be called again later.
    online.restoreAsks.back()(offer);
    StepSeconds(0.3f);
  }
  // The two sides have different numbers (340 and 25 here, 120 and 9 in the backup), so a text
  // that swapped them would fail. Version 4 is looked for again when the offer is applied.
  static RestoreOffer Found(bool localIsNewer) {
    RestoreOffer o;
    o.ok = true;
    o.version = 4;
    o.backupTrophies = 120;
    o.backupGames = 9;
    o.localTrophies = 340;
    o.localGames = 25;
    o.localIsNewer = localIsNewer;
    return o;
  }

  test::FakeOnlineServices online;
};

TEST_F(OnlineTransferTest, TheButtonsShowOnlyWithOnlineServicesAndThePanelHoldsEveryRow) {
  // Set for both cases, so that the install row has a place to compare. The offer is static and is
  // taken back at the end of the test.
  SettingView::SetInstallOffer([] {});
  struct Case {
    const char* name;
    bool online;
  } cases[] = {{"without a server", false}, {"with a server", true}};
  // Filled in the order of the cases: panels[0] is without the online row, panels[1] with it.
  std::vector<Rect> panels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineServices::SetCurrent(c.online ? &online : nullptr);
    OpenSettings();
    EXPECT_EQ(Active("UIRoot/Setting/Panel/OnlineRow"), c.online);
    const Rect panel = Widget<RectTransform>("UIRoot/Setting/Panel").WorldRect();
    const Rect install = Widget<RectTransform>("UIRoot/Setting/Panel/InstallRow").WorldRect();
    const Rect board = Widget<RectTransform>("UIRoot/Setting/Panel/BoardRow").WorldRect();
    panels.push_back(panel);
    // The install row sits inside the panel, below the others.
    EXPECT_GE(install.y, panel.y);
    // World y grows upwards, so "below" means that the top edge of one row is at or under the y of
    // the other.
    EXPECT_LE(install.y + install.height, board.y);
    if (c.online) {
      const Rect row = Widget<RectTransform>("UIRoot/Setting/Panel/OnlineRow").WorldRect();
      EXPECT_LE(row.y + row.height, board.y);
      // From the top down the order is board, online, install, with no overlap.
      EXPECT_LE(install.y + install.height, row.y);
    }
    Tap("UIRoot/Setting/Panel/BtnClose");
  }
  // The panel grows downwards by the row, its top where it was.
  EXPECT_NEAR(panels[0].y + panels[0].height, panels[1].y + panels[1].height, 0.5f);
  EXPECT_GT(panels[1].height, panels[0].height);
  SettingView::SetInstallOffer(nullptr);
}

// A new device: the tutorial's mask holds the menu, settings included, so
// the restore is offered on the tutorial itself, and only with a service.
TEST_F(OnlineTransferTest, OnAFirstRunTheTutorialOffersTheRestoreAboveItsMask) {
  for (bool withServer : {false, true}) {
    SCOPED_TRACE(withServer ? "with a server" : "without a server");
    // SetUp has already booted a returning player. The flag is set back and saved before the next
    // Boot, which then starts as a first run.
    PlayerPrefManager::Instance().SaveBool(TutorialModel::FirstGameKey, true);
    PlayerPrefManager::Instance().Save();
    OnlineServices::SetCurrent(withServer ? &online : nullptr);
    Boot();
    StepSeconds(0.3f);
    ASSERT_TRUE(Shown(UIBoxType::Tutorial));
    EXPECT_EQ(Click("UIRoot/Main/BtnSetting"), Button::ClickResult::Covered);
    EXPECT_EQ(Active("UIRoot/Tutorial/BtnRestore"), withServer);
    // Without a service there is no restore button to tap, so the rest is for the second round
    // only.
    if (!withServer) continue;
    Tap("UIRoot/Tutorial/BtnRestore");
    StepSeconds(0.3f);
    ASSERT_TRUE(Active("UIRoot/CodeEntry"));
    // Two keys are enough to show that the entry lies above the mask and takes the taps.
    TapKeys("K7");
    EXPECT_EQ(Entry().code(), "K7");
    Tap("UIRoot/CodeEntry/Panel/BtnClose");
    // Closed without a restore: the tutorial waits as before, and its play starts the first game.
    EXPECT_TRUE(Active("UIRoot/Tutorial/Mask"));
    Tap("UIRoot/Tutorial/PlayBtn");
    EXPECT_TRUE(Shown(UIBoxType::Game));
    EXPECT_FALSE(Active("UIRoot/Tutorial/BtnRestore"));
  }
}

// The pop-ups opened from the settings hide the settings panel behind them
// whole: no edge of it shows below or beside theirs.
TEST_F(OnlineTransferTest, ThePopUpsOverTheSettingsCoverItsPanel) {
  SettingView::SetInstallOffer([] {});
  // With a service the settings panel has its taller form, which is the harder one to cover.
  OnlineServices::SetCurrent(&online);
  // Checks that the pop-up's panel contains the settings panel on all four sides; equal edges
  // pass.
  auto covers = [this](const char* screen) {
    SCOPED_TRACE(screen);
    ASSERT_TRUE(Active(std::string("UIRoot/") + screen));
    const Rect settings = Widget<RectTransform>("UIRoot/Setting/Panel").WorldRect();
    const Rect panel = Widget<RectTransform>(std::string("UIRoot/") + screen + "/Panel").WorldRect();
    EXPECT_LE(panel.x, settings.x);
    EXPECT_LE(panel.y, settings.y);
    EXPECT_GE(panel.x + panel.width, settings.x + settings.width);
    EXPECT_GE(panel.y + panel.height, settings.y + settings.height);
  };
  OpenSettings();
  Tap(kBackupBtn);
  StepSeconds(0.3f);
  covers("Backup");
  Tap("UIRoot/Backup/Panel/BtnClose");
  Tap(kRestoreBtn);
  StepSeconds(0.3f);
  covers("CodeEntry");
  TapKeys("K7PMQ2XD");
  Tap("UIRoot/CodeEntry/Panel/Keypad/BtnOk");
  // An offer with a newer local game is the one that stops at the question instead of restoring
  // straight away.
  Answer(Found(true));
  covers("RestoreAsk");
  SettingView::SetInstallOffer(nullptr);
}

TEST_F(OnlineTransferTest, BackUpWaitsThenShowsTheCodeOrWhyItFailed) {
  struct Case {
    const char* name;
    BackupResult result;
    // The code or the state text expected on the screen; the one that is empty must not be shown.
    std::string code, state;
  } cases[] = {
      {"a code", {true, "K7PM-Q2XD", 0, ""}, "K7PM-Q2XD", ""},
      {"refused", {false, "", 0, "The server cannot be reached."}, "", "The backup failed. The server cannot be reached."},
      {"no reason given", {false, "", 0, ""}, "", "The backup failed. Try again later."},
      {"ok without a code is no success", {true, "", 0, ""}, "", "The backup failed. Try again later."},
  };
  OpenSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tap(kBackupBtn);
    ASSERT_TRUE(Active("UIRoot/Backup"));
    // From the second round on, this also proves that the code or failure of the last round is
    // gone when the screen opens again.
    EXPECT_EQ(TextOf("UIRoot/Backup/Panel/StateText"), "Saving your game\u2026");
    EXPECT_FALSE(Active("UIRoot/Backup/Panel/CodeFrame"));
    ASSERT_FALSE(online.backupAsks.empty());
    // The checks follow without a step in between, so the screen has to change within the callback
    // itself.
    online.backupAsks.back()(c.result);
    EXPECT_EQ(Active("UIRoot/Backup/Panel/CodeFrame"), !c.code.empty());
    if (!c.code.empty()) {
      EXPECT_EQ(TextOf("UIRoot/Backup/Panel/CodeFrame/CodeText"), c.code);
      EXPECT_NE(TextOf("UIRoot/Backup/Panel/NoteText").find("Valid for 24 hours"), std::string::npos);
      EXPECT_FALSE(Active("UIRoot/Backup/Panel/StateText"));
    } else {
      // The text is "The backup failed. " and then the service's message, or "Try again later."
      // when the message is empty.
      EXPECT_EQ(TextOf("UIRoot/Backup/Panel/StateText"), c.state);
      EXPECT_FALSE(Active("UIRoot/Backup/Panel/NoteText"));
    }
    StepSeconds(0.3f);
    Tap("UIRoot/Backup/Panel/BtnOk");
    EXPECT_FALSE(Active("UIRoot/Backup"));
  }
}

TEST_F(OnlineTransferTest, ABackupNewerThanThisDevicesIsReplacedOnlyWhenThePlayerSaysSo) {
  BackupResult conflict;
  conflict.conflict = true;
  conflict.message = "Another device backed up since.";
  OpenSettings();
  // Keep: nothing is forced.
  Tap(kBackupBtn);
  online.backupAsks.back()(conflict);
  EXPECT_NE(TextOf("UIRoot/Backup/Panel/StateText").find("Replace that backup"), std::string::npos);
  // The plain OK is hidden while the question stands, so the player has to choose between keeping
  // and replacing.
  EXPECT_FALSE(Active("UIRoot/Backup/Panel/BtnOk"));
  StepSeconds(0.3f);
  Tap("UIRoot/Backup/Panel/BtnKeep");
  EXPECT_FALSE(Active("UIRoot/Backup"));
  // The count starts at 0 with the test's own fake, so the 1 further down comes from the Replace
  // press alone.
  EXPECT_EQ(online.forced, 0);
  // Replace: backs up over it, waits again, shows the code.
  Tap(kBackupBtn);
  online.backupAsks.back()(conflict);
  StepSeconds(0.3f);
  Tap("UIRoot/Backup/Panel/BtnReplace");
  EXPECT_EQ(online.forced, 1);
  // Read before the second answer is given: the question must already have made way for the
  // waiting text.
  EXPECT_EQ(TextOf("UIRoot/Backup/Panel/StateText"), "Saving your game\u2026");
  EXPECT_FALSE(Active("UIRoot/Backup/Panel/BtnReplace"));
  online.backupAsks.back()({true, "K7PM-Q2XD", 0, ""});
  EXPECT_EQ(TextOf("UIRoot/Backup/Panel/CodeFrame/CodeText"), "K7PM-Q2XD");
  EXPECT_TRUE(Active("UIRoot/Backup/Panel/BtnOk"));
}

TEST_F(OnlineTransferTest, ABackupAnswerAfterTheScreenClosedOrTheGameEndedIsDropped) {
  OpenSettings();
  Tap(kBackupBtn);
  StepSeconds(0.3f);
  Tap("UIRoot/Backup/Panel/BtnClose");
  // The request was still open when its screen closed, and its answer must not bring the screen
  // back.
  online.backupAsks.back()({true, "K7PM-Q2XD", 0, ""});
  EXPECT_FALSE(Active("UIRoot/Backup"));
  // Opened again: only the new request's answer counts.
  Tap(kBackupBtn);
  // Index 0 is the request of the closed screen, while the newer one still waits. Its code must
  // not end the wait.
  online.backupAsks[0]({true, "AAAA-AAAA", 0, ""});
  EXPECT_EQ(TextOf("UIRoot/Backup/Panel/StateText"), "Saving your game\u2026");
  // The screens are gone before the answer comes.
  auto late = online.backupAsks.back();
  // The callback was copied beforehand and now outlives the app and its screens.
  app.reset();
  // No expectation follows: the check is that the call returns without touching a destroyed
  // screen.
  late({true, "K7PM-Q2XD", 0, ""});
}

TEST_F(OnlineTransferTest, TheKeypadAndTypedKeysEnterAtMostEightCharactersOfTheAlphabet) {
  using K = TypedKeys::Key;
  using Kind = TypedKeys::Kind;
  // The loop applies the taps first, then the typed keys, then the presses of the delete button,
  // whichever of them a case fills in.
  struct Case {
    const char* name;
    std::string taps;
    std::vector<K> typed;
    int deletes;
    std::string shown;
    bool okEnabled;
  } cases[] = {
      {"nothing yet", "", {}, 0, "____-____", false},
      {"half", "K7PM", {}, 0, "K7PM-____", false},
      {"all eight", "K7PMQ2XD", {}, 0, "K7PM-Q2XD", true},
      {"a ninth is ignored", "K7PMQ2XDZ", {}, 0, "K7PM-Q2XD", true},
      {"delete takes the last", "K7PMQ2XD", {}, 1, "K7PM-Q2X_", false},
      {"delete on nothing", "", {}, 2, "____-____", false},
      {"typed, lower case taken as upper", "", {{Kind::Char, 'k'}, {Kind::Char, '7'}, {Kind::Char, 'p'}}, 0,
       "K7P_-____", false},
      {"typed characters outside the alphabet are ignored", "",
       {{Kind::Char, 'O'}, {Kind::Char, '0'}, {Kind::Char, '1'}, {Kind::Char, 'I'}, {Kind::Char, 'L'},
        {Kind::Char, '-'}, {Kind::Char, 'w'}},
       0, "W___-____", false},
      {"typed delete after taps", "K7PM", {{Kind::Delete}, {Kind::Delete}}, 0, "K7__-____", false},
  };
  OnlineServices::SetCurrent(&online);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the entry anew, so what the last one entered must be gone.
    OpenEntry();
    ASSERT_TRUE(Active("UIRoot/CodeEntry"));
    // An open entry claims the typed keys and gives them up when it closes, which is checked
    // below.
    EXPECT_TRUE(TypedKeys::Claimed());
    TapKeys(c.taps);
    for (const K& k : c.typed) TypedKeys::Inject(k);
    // Injected keys wait until the next step, which may have to take several at once.
    Step();
    for (int i = 0; i < c.deletes; ++i) Tap("UIRoot/CodeEntry/Panel/Keypad/BtnDelete");
    EXPECT_EQ(TextOf(kEntryCode), c.shown);
    // OK depends on the count of accepted characters: eight enable it, and a delete that leaves
    // "K7PM-Q2X_" disables it again.
    EXPECT_EQ(Widget<Button>("UIRoot/CodeEntry/Panel/Keypad/BtnOk").interactable(), c.okEnabled);
    Tap("UIRoot/CodeEntry/Panel/BtnClose");
    EXPECT_FALSE(TypedKeys::Claimed());
    Tap("UIRoot/Setting/Panel/BtnClose");
  }
  // Enter asks as OK does; Escape closes the entry.
  OpenEntry();
  for (char c : std::string("K7PMQ2XD")) TypedKeys::Inject({Kind::Char, c});
  TypedKeys::Inject({Kind::Enter});
  Step();
  // The code is sent with its dash. Comparing the whole list also proves that Enter asked once and
  // that closing the entry in the cases above asked nothing.
  ASSERT_EQ(online.restoreCodes, std::vector<std::string>{"K7PM-Q2XD"});
  // The request is still unanswered here, so the entry can be left during the wait.
  TypedKeys::Inject({Kind::Cancel});
  Step();
  EXPECT_FALSE(Active("UIRoot/CodeEntry"));
  // Keys typed with no entry open go nowhere.
  TypedKeys::Inject({Kind::Char, 'A'});
  // With no claim the key is dropped rather than queued, so it cannot turn up in an entry opened
  // later.
  EXPECT_TRUE(TypedKeys::Take().empty());
}

TEST_F(OnlineTransferTest, WhatTheCodeFindsLeadsToTheQuestionOnlyWhenThisDeviceIsNewer) {
  const std::string question =
      "This device: 340 trophies, 25 games. Backup: 120 trophies, 9 games. Replace this device's game?";
  RestoreOffer missing;
  missing.message = "No backup has this code.";
  struct Case {
    const char* name;
    RestoreOffer offer;
    const char* press;  // on the question, if one is asked
    bool applyOk;
    std::string applyMessage;
    bool asked;
    // Counts the attempts to apply, not the successes: an offer whose files fail their checks
    // still counts as 1.
    size_t applied;
    std::string result;  // the message at the end, "" when the screens are closed
    std::string entryMessage;  // when the entry stays open
  } cases[] = {
      {"no backup for the code", missing, nullptr, true, "", false, 0, "", "No backup has this code."},
      {"a failure without words", RestoreOffer{}, nullptr, true, "", false, 0, "", "No backup was found for this code."},
      {"the backup holds everything", Found(false), nullptr, true, "", false, 1, "Restored: 120 trophies, 9 games.", ""},
      {"this device is newer, replaced", Found(true), "BtnReplace", true, "", true, 1, "Restored: 120 trophies, 9 games.", ""},
      {"this device is newer, kept", Found(true), "BtnKeep", true, "", true, 0, "", ""},
      {"the files fail their checks", Found(false), nullptr, false, "The backup's files are damaged.", false, 1,
       "Nothing was replaced. The backup's files are damaged.", ""},
      {"the files fail without words", Found(true), "BtnReplace", false, "", true, 1,
       "Nothing was replaced. The backup could not be restored.", ""},
  };
  OnlineServices::SetCurrent(&online);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fake, so its record is emptied and its next answer set before the code
    // is sent.
    online.applied.clear();
    online.applyOk = c.applyOk;
    online.applyMessage = c.applyMessage;
    EnterCode("K7PMQ2XD");
    EXPECT_EQ(TextOf(kEntryMessage), "Looking for the backup\u2026");
    // The keys are locked during the wait, so the code on screen stays the one that was asked for.
    EXPECT_FALSE(Widget<Button>("UIRoot/CodeEntry/Panel/Keypad/Key7").interactable());
    Answer(c.offer);
    // A case with an entry message expects the search to fail and the entry to stay. For the
    // others the entry closes and the restore goes on.
    if (!c.entryMessage.empty()) {
      // The entry stays, with the reason and the code to correct.
      EXPECT_TRUE(Active("UIRoot/CodeEntry"));
      EXPECT_EQ(TextOf(kEntryMessage), c.entryMessage);
      EXPECT_EQ(TextOf(kEntryCode), "K7PM-Q2XD");
      EXPECT_TRUE(Widget<Button>("UIRoot/CodeEntry/Panel/Keypad/Key7").interactable());
      EXPECT_FALSE(Active("UIRoot/RestoreAsk"));
      Tap("UIRoot/CodeEntry/Panel/Keypad/BtnDelete");
      // The first change to the code replaces the reason for the failure with the usual prompt.
      EXPECT_EQ(TextOf(kEntryMessage), "Enter the code from your other device");
      Tap("UIRoot/CodeEntry/Panel/BtnClose");
    } else {
      EXPECT_FALSE(Active("UIRoot/CodeEntry"));
      // The question and the result share a screen, and the Replace button tells them apart. For
      // "this device is newer, replaced" it is there, the press makes applied 1, and the result
      // names the backup's 120 trophies and 9 games.
      EXPECT_EQ(Active("UIRoot/RestoreAsk/Panel/BtnReplace"), c.asked);
      if (c.asked) {
        EXPECT_EQ(TextOf(kQuestion), question);
        EXPECT_TRUE(online.applied.empty());  // nothing replaced before the answer
        Tap(std::string("UIRoot/RestoreAsk/Panel/") + c.press);
        StepSeconds(0.3f);
      }
      EXPECT_EQ(online.applied.size(), c.applied);
      if (c.result.empty()) {
        // Keeping the local game closes the screen without a result to confirm.
        EXPECT_FALSE(Active("UIRoot/RestoreAsk"));
      } else {
        EXPECT_EQ(TextOf(kQuestion), c.result);
        Tap("UIRoot/RestoreAsk/Panel/BtnOk");
        EXPECT_FALSE(Active("UIRoot/RestoreAsk"));
      }
    }
    if (c.applied) {
      // The offer has to reach the service with the version it was found with.
      EXPECT_EQ(online.applied.back().version, 4);
    }
    // The next EnterCode starts from the gear on the menu, which the settings would cover.
    Tap("UIRoot/Setting/Panel/BtnClose");
  }
}

TEST_F(OnlineTransferTest, AgreedTheScreenWaitsForTheServerAndSaysWhyNothingWasReplaced) {
  OnlineServices::SetCurrent(&online);
  // Makes the fake keep the answer to an apply in applyAnswers until the test gives it, so the
  // wait can be seen.
  online.holdApply = true;
  EnterCode("K7PMQ2XD");
  Answer(Found(true));
  Tap("UIRoot/RestoreAsk/Panel/BtnReplace");
  StepSeconds(0.3f);
  ASSERT_EQ(online.applyAnswers.size(), 1u);
  EXPECT_EQ(TextOf(kQuestion), "Restoring\u2026");
  // With no button during the wait, a second press cannot start another restore.
  for (const char* button : {"BtnReplace", "BtnKeep", "BtnOk"})
    EXPECT_FALSE(Active(std::string("UIRoot/RestoreAsk/Panel/") + button)) << button;
  online.applyAnswers.back()(false, "The server cannot be reached. Try again later.");
  StepSeconds(0.3f);
  EXPECT_EQ(TextOf(kQuestion), "Nothing was replaced. The server cannot be reached. Try again later.");
  EXPECT_TRUE(Active("UIRoot/RestoreAsk/Panel/BtnOk"));
  // An answer after the game is gone finds no screen.
  Tap("UIRoot/RestoreAsk/Panel/BtnOk");
  Tap("UIRoot/Setting/Panel/BtnClose");
  EnterCode("K7PMQ2XD");
  Answer(Found(false));
  // An offer that is not older than this device's game goes to the service without a question, so
  // the second apply is already waiting.
  ASSERT_EQ(online.applyAnswers.size(), 2u);
  auto late = online.applyAnswers.back();
  app.reset();
  late(true, "");
}

TEST_F(OnlineTransferTest, AnOfferAfterTheEntryClosedIsDropped) {
  OnlineServices::SetCurrent(&online);
  EnterCode("K7PMQ2XD");
  Tap("UIRoot/CodeEntry/Panel/BtnClose");
  // The request was sent before the entry closed, and its offer would open the question if it
  // still counted.
  Answer(Found(true));
  EXPECT_FALSE(Active("UIRoot/RestoreAsk"));
  EXPECT_FALSE(Active("UIRoot/CodeEntry"));
  // Reopened, the entry starts empty and takes keys again.
  Tap(kRestoreBtn);
  EXPECT_EQ(TextOf(kEntryCode), "____-____");
  // No code was sent after reopening, so this is the callback already answered above, now kept for
  // a second call.
  auto late = online.restoreAsks.back();
  EXPECT_TRUE(TypedKeys::Claimed());
  app.reset();
  EXPECT_FALSE(TypedKeys::Claimed());  // the swipe keys work again in the next game
  // On a live screen this offer would be applied at once, so the empty list shows that nothing
  // came of it. The fake belongs to the fixture and can still be read after the app is gone.
  late(Found(false));
  EXPECT_TRUE(online.applied.empty());
}

}  // namespace
}  // namespace sl
