// Start-up as a player meets it: the whole scene built from assets/, with a
// pinned clock and a fresh data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "battle/FakePlayer.h"
#include "battle/FakePlayerFile.h"
#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "model/SignState.h"
#include "platform/Application.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/Scene.h"
#include "tests/TestSupport.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0)); }  // a Wednesday
  void TearDown() override {
    app.reset();
    DeviceClock::Unpin();
  }
  // Boots a fresh process-like run on the data folder and lets it start.
  void Boot() {
    app.reset();
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 7, false}, error)) << error;
    app->Step();
  }
  bool Shown(UIBoxType t) { return UIManager::instance->IsUIActive(t); }
  // What the store file holds now (nothing before the first flush).
  nlohmann::json StoredPrefs() {
    auto doc = nlohmann::json::parse(test::ReadAll(dir.file(GameApp::kPreferenceFile)), nullptr, false);
    return doc.is_discarded() ? nlohmann::json{{"int", nlohmann::json::object()}} : doc;
  }

  test::TempDir dir;
  std::unique_ptr<GameApp> app;
};

TEST_F(StartupTest, FirstRunShowsTutorialAndDailySignOverTheStartScreens) {
  Boot();
  EXPECT_TRUE(Shown(UIBoxType::Hud));
  EXPECT_TRUE(Shown(UIBoxType::Main));
  EXPECT_TRUE(Shown(UIBoxType::Tutorial));
  EXPECT_TRUE(Shown(UIBoxType::DailySign));
  EXPECT_FALSE(Shown(UIBoxType::Shop));
  GameModel& game = Model::Instance().Game();
  EXPECT_EQ(game.PlayerLevel(), 1);
  EXPECT_EQ(game.LockMapIndex(), 1);
}

TEST_F(StartupTest, SecondStartOnTheSameDayAfterSigningShowsNoCalendar) {
  Boot();
  Model::Instance().Game().DailySign(0);
  Boot();
  EXPECT_FALSE(Shown(UIBoxType::DailySign));
  EXPECT_EQ(Model::Instance().Game().PlayerTrophy(), 10);

  // The next morning the calendar is back, offering day 1.
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 24, 8, 0));
  Boot();
  EXPECT_TRUE(Shown(UIBoxType::DailySign));
  EXPECT_EQ(Model::Instance().Game().GetSignState(1), SignState::SignEnable);
}

TEST_F(StartupTest, PauseResumeAndQuitEachFlushPendingWrites) {
  Boot();
  struct Case {
    const char* key;
    void (*notify)();
  } cases[] = {
      {"pending_pause", [] { Application::NotifyPause(true); }},
      {"pending_resume", [] { Application::NotifyPause(false); }},
      {"pending_quit", [] { Application::NotifyQuit(); }},
  };
  for (auto& c : cases) {
    PlayerPrefManager::Instance().SaveInt(c.key, 42);  // written, not flushed
    EXPECT_FALSE(StoredPrefs()["int"].contains(c.key)) << c.key;
    c.notify();
    EXPECT_EQ(StoredPrefs()["int"][c.key], 42) << c.key;
  }
}

// Saves that fail (here: a file size limit, which fails writes as a full disk
// does), the ghost record's at the end of a game among them, are all made at
// the next flush once there is room.
TEST_F(StartupTest, SavesThatFailedAreMadeAtTheNextFlush) {
  SaveStatus::ResetForTesting();
  Boot();
  {
    test::FileSizeLimit full(0);
    ASSERT_EQ(PlayGames(*app, 1, false).size(), 1u);
    Application::NotifyPause(true);
  }
  EXPECT_TRUE(SaveStatus::AnyFailed());
  EXPECT_FALSE(std::filesystem::exists(dir.file(FakePlayerFile::kFileName)));
  Application::NotifyPause(false);
  EXPECT_EQ(StoredPrefs()["int"]["playercount"], 1);
  EXPECT_EQ(FakePlayerFile::Load(dir.file(FakePlayerFile::kFileName))->SpawnRecord.size(), 1u);
  SaveStatus::ResetForTesting();
}

TEST_F(StartupTest, ACorruptStoreIsKeptAsideAndTheGameStartsFromDefaults) {
  Boot();
  Model::Instance().Game().SetPlayerCoin(300);
  app.reset();
  {
    std::ofstream(dir.file(GameApp::kPreferenceFile), std::ios::trunc) << "{\"format\":\"swipelegion-pref";
  }
  Boot();
  EXPECT_EQ(Model::Instance().Game().PlayerCoin(), 0);
  EXPECT_EQ(test::ReadAll(dir.file(std::string(GameApp::kPreferenceFile) + ".corrupt")),
            "{\"format\":\"swipelegion-pref");
  EXPECT_TRUE(Shown(UIBoxType::Tutorial));
}

}  // namespace
}  // namespace sl
