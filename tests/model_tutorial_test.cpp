// The first-game flag and its hand hint, and the pop-up request channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "model/MessageBoxModel.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Audio.h"
#include "platform/PreferenceStore.h"
#include "platform/Scene.h"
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
    // Counts the request first, then runs the base class, so the screen still opens normally.
    ++shown;
    UIBoxBase::ShowBox();
  }
};

// Fixture for the tutorial and message models, with counting screens for the three pop-ups. SetUp
// stops short of Model::Initialize, so a test can start a first run itself, or go on to a later
// one with Restart.
class ModelTutorialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sl-model-tutorial-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    mDir = tmpl;
    OpenStore();
    test::ResetGameState();
    // The list of played sounds is shared by the process; without this, Hints() would count sounds
    // from earlier tests.
    AudioPlayer::ClearPlayed();

    GameObject& uiRoot = mScene.CreateObject("UIRoot");
    auto& ui = uiRoot.AddComponent<UIManager>();
    ui.UITutorial = &Screen(uiRoot, "Tutorial", mTutorial);
    ui.UIToast = &Screen(uiRoot, "Toast", mToast);
    ui.UIMessageBox = &Screen(uiRoot, "MessageBox", mMessageBox);
    mScene.Load();
    ui.Initialize();
    // The hint's end is seen through its event, so the count shows how often it was raised, not
    // whether the flag changed.
    GameEvent::OnStillHintEnd.Add(this, [this] { ++hintEnds; });
  }

  void TearDown() override {
    test::ResetGameState();
    UIManager::instance = nullptr;
    PlayerPrefs::Bind(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
  }

  // Opens the store file afresh, as a new run of the game would.
  void OpenStore() {
    // Assigning to mStore destroys the old store, so it is unbound first and PlayerPrefs never
    // points at a dead object. Values not yet flushed go with the old store, just as when a game
    // is killed.
    PlayerPrefs::Bind(nullptr);
    mStore = std::make_unique<PreferenceStore>(mDir + "/prefs.json");
    PlayerPrefs::Bind(mStore.get());
  }
  // A later start of the game: the models are built again from the store file.
  void Restart() {
    // The new store must be bound before the models are rebuilt, or they would read the old run's
    // pending values.
    OpenStore();
    Model::ResetForTesting();
    Model::Instance().Initialize();
  }

  GameObject& Screen(GameObject& root, const char* name, CountingBox*& box) {
    GameObject& obj = root.AddChild(name);
    box = &obj.AddComponent<CountingBox>();
    obj.SetActive(false);
    return obj;
  }

  TutorialModel& tutorial() { return Model::Instance().Tutorial(); }
  MessageBoxModel& messages() { return Model::Instance().MessageBox(); }
  // Counts the plays of the sound named Hint since ClearPlayed, the one a toast makes.
  long Hints() const { return std::count(AudioPlayer::played().begin(), AudioPlayer::played().end(), "Hint"); }

  std::string mDir;
  std::unique_ptr<PreferenceStore> mStore;
  Scene mScene;
  CountingBox* mTutorial = nullptr;
  CountingBox* mToast = nullptr;
  CountingBox* mMessageBox = nullptr;
  int hintEnds = 0;
};

TEST_F(ModelTutorialTest, FirstRunShowsTutorialAndEndsTheHintOnceAtTheFirstTouch) {
  Model::Instance().Initialize();
  EXPECT_TRUE(tutorial().FirstGame());
  EXPECT_EQ(mStore->GetInt("firstgame", -1), 1);  // recorded by the first read
  tutorial().CheckTutorial();
  EXPECT_EQ(mTutorial->shown, 1);

  tutorial().CheckHandHint();
  // The first call finds the flag set, raises the event and clears it; the next two find it
  // cleared and do nothing, so hintEnds stays at 1.
  tutorial().CheckHandHint();
  tutorial().CheckHandHint();
  EXPECT_EQ(hintEnds, 1);
  EXPECT_FALSE(tutorial().FirstGame());
  EXPECT_EQ(mStore->GetInt("firstgame", -1), 0);
}

TEST_F(ModelTutorialTest, LaterRunAfterAFlushOpensNothing) {
  Model::Instance().Initialize();
  tutorial().CheckHandHint();
  // Clearing the flag leaves it pending in the store; this flush is what the run after Restart
  // will see.
  PlayerPrefManager::Instance().Save();
  Restart();
  // The first run already counted one hint end, so the counter starts again for the second run.
  hintEnds = 0;
  EXPECT_FALSE(tutorial().FirstGame());
  tutorial().CheckTutorial();
  tutorial().CheckHandHint();
  EXPECT_EQ(mTutorial->shown, 0);
  EXPECT_EQ(hintEnds, 0);
}

// Clearing the flag does not flush: a run killed before the next flush starts with the tutorial again.
TEST_F(ModelTutorialTest, ClearedFlagLostWithoutAFlushBringsTheTutorialBack) {
  Model::Instance().Initialize();
  tutorial().CheckHandHint();
  Restart();
  // Nothing was written to the file, so the reopened store has no value and the flag falls back to
  // its default, true.
  EXPECT_TRUE(tutorial().FirstGame());
  tutorial().CheckTutorial();
  EXPECT_EQ(mTutorial->shown, 1);
}

TEST_F(ModelTutorialTest, MessageModelStartsWithTheHintTitleAndEveryButton) {
  // Read without Initialize: these are the values the model is built with.
  EXPECT_EQ(messages().ToastTips(), "");
  EXPECT_EQ(messages().TxTitle(), "提示");
  EXPECT_EQ(messages().TxContent(), "");
  EXPECT_TRUE(messages().IsCloseBtnShow());
  EXPECT_TRUE(messages().IsCancelBtnShow());
  EXPECT_TRUE(messages().IsConfirmBtnShow());
  // Both callbacks start empty, so code that runs them has to test them first.
  EXPECT_FALSE(messages().OnCancelEvent);
  EXPECT_FALSE(messages().OnConfirmEvent);
}

TEST_F(ModelTutorialTest, FullMessageBoxRequestStoresEverythingAndShowsTheBox) {
  int cancelled = 0, confirmed = 0;
  // The three flags are close, cancel and confirm, in that order; cancel alone is on, so mixing it
  // up with either neighbour would fail below. The callbacks follow as cancel, then confirm.
  messages().ShowMessageBox("Unlock", "Spend 100?", false, true, false, [&] { ++cancelled; }, [&] { ++confirmed; });
  EXPECT_EQ(mMessageBox->shown, 1);
  EXPECT_EQ(messages().TxTitle(), "Unlock");
  EXPECT_EQ(messages().TxContent(), "Spend 100?");
  EXPECT_FALSE(messages().IsCloseBtnShow());
  EXPECT_TRUE(messages().IsCancelBtnShow());
  EXPECT_FALSE(messages().IsConfirmBtnShow());
  messages().OnCancelEvent();
  // The callback is stored even though its button is hidden; the flags and the callbacks are
  // independent.
  messages().OnConfirmEvent();
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(confirmed, 1);
}

TEST_F(ModelTutorialTest, ShortMessageBoxRequestOverwritesAnEarlierOne) {
  int confirmed = 0;
  // Sets each field to something other than its default, so anything the short form failed to put
  // back would show in the checks below.
  messages().ShowMessageBox("Unlock", "Spend 100?", false, false, false, [] {}, [] {});
  messages().ShowMessageBox("Ready?", [&] { ++confirmed; });
  EXPECT_EQ(mMessageBox->shown, 2);
  EXPECT_EQ(messages().TxTitle(), "提示");
  EXPECT_EQ(messages().TxContent(), "Ready?");
  EXPECT_TRUE(messages().IsCloseBtnShow());
  EXPECT_TRUE(messages().IsCancelBtnShow());
  EXPECT_TRUE(messages().IsConfirmBtnShow());
  EXPECT_FALSE(messages().OnCancelEvent);  // cancelling only closes the box
  // Fatal on purpose: the next line calls the callback and must not run on an empty one.
  ASSERT_TRUE(messages().OnConfirmEvent);
  messages().OnConfirmEvent();
  EXPECT_EQ(confirmed, 1);
}

TEST_F(ModelTutorialTest, SameToastTwiceShowsAndPlaysTheHintTwice) {
  messages().ShowToast("Not enough coins");
  // Unlike the progress setters, a toast with the text already stored is not skipped: it shows and
  // sounds again.
  messages().ShowToast("Not enough coins");
  EXPECT_EQ(messages().ToastTips(), "Not enough coins");
  EXPECT_EQ(mToast->shown, 2);
  EXPECT_EQ(Hints(), 2);
}

TEST_F(ModelTutorialTest, ToastWithoutAScreenManagerStillStoresAndPlays) {
  // Only the manager pointer is cleared. The screens still belong to mScene, so mToast can be read
  // below.
  UIManager::instance = nullptr;
  messages().ShowToast("Request Leaderboard!");
  EXPECT_EQ(messages().ToastTips(), "Request Leaderboard!");
  EXPECT_EQ(mToast->shown, 0);
  EXPECT_EQ(Hints(), 1);
}

}  // namespace
}  // namespace sl
