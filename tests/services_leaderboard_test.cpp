// Game services: sign-in at start-up, trophy totals posted on every change
// and kept with their dates in leaderboard.json, damaged files, and the
// leaderboard pop-up with its toast.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "core/GameEvent.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/AdSdk.h"
#include "platform/Button.h"
#include "platform/Debug.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/GameServicesSdk.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "services/BuildSettings.h"
#include "services/GooglePlayGameManager.h"
#include "services/LeaderboardRecord.h"
#include "services/LocalAdProvider.h"
#include "services/LocalGameServicesProvider.h"
#include "tests/TestSupport.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

// Gives the index of the first history line equal to the whole of `line`, or -1, so callers check
// for >= 0. A line that merely contains the text does not match.
int FindLog(const std::string& line) {
  const auto& h = Debug::history();
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i] == line) return static_cast<int>(i);
  return -1;
}

// Reads the file back from disk through LeaderboardRecord::Parse, so a test compares what was
// really written and not the list held in memory. A parse error fails the test with the parser's
// message but does not stop it.
std::vector<LeaderboardEntry> StoredBest(const std::string& path) {
  std::vector<LeaderboardEntry> best;
  std::string error;
  EXPECT_TRUE(LeaderboardRecord::Parse(test::ReadAll(path), best, error)) << error;
  return best;
}

// Boots the whole game on a temporary data folder. The installed SDKs, the ad mode, the clock and
// the environment are shared by the process, so SetUp puts them in a known state and TearDown
// releases what a boot installed.
class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Environment values win over the settings file, so a variable left in the shell that runs the
    // tests would change the "missing" states expected in the log.
    for (const char* name : {BuildSettings::kAdAppKeyEnv, BuildSettings::kAdBannerIdEnv,
                             BuildSettings::kLeaderboardIdEnv, BuildSettings::kAdModeEnv, BuildSettings::kServerUrlEnv})
      ::unsetenv(name);
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    // Totals posted without another pin get this day, which is the date the pop-up test expects in
    // its rows.
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
  }
  void TearDown() override {
    // The game goes first, while the SDKs it was started with are still installed.
    app.reset();
    GameServicesSdk::Install(nullptr);
    AdSdk::Install(nullptr);
    DeviceClock::Unpin();
  }
  // May be called more than once in a test. The folder stays the same, so a second call acts as a
  // restart that finds the files of the first run. The ASSERT leaves this helper only, not the
  // calling test.
  void Boot() {
    app.reset();
    test::ResetGameState();
    // Cleared just before the new game is made, so that FindLog sees the lines of this start and
    // none from an earlier one.
    Debug::ClearHistory();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 7, false}, error)) << error;
    app->Step();
  }
  std::string File() const { return dir.file(LeaderboardRecord::kFileName); }
  // Null when no SDK is installed or when the installed one is of another type.
  LocalGameServicesProvider* Local() { return dynamic_cast<LocalGameServicesProvider*>(GameServicesSdk::Active()); }
  GameObject* Board() { return app->scene().Find("Canvas/Leaderboard"); }
  // Rows count from 1 and are padded to two digits: row 1 with "ScoreText" becomes
  // "Canvas/Leaderboard/Panel/List/Row01/ScoreText". The row and its Text must exist, so call this
  // after the board has been opened.
  std::string RowText(int row, const char* field) {
    char path[64];
    std::snprintf(path, sizeof path, "Canvas/Leaderboard/Panel/List/Row%02d/%s", row, field);
    return app->scene().Find(path)->GetComponent<Text>()->text();
  }
  // A row without a total stays in the scene and is merely inactive, so row 3 can be asked about
  // while the board lists two totals.
  bool RowShown(int row) {
    char path[64];
    std::snprintf(path, sizeof path, "Canvas/Leaderboard/Panel/List/Row%02d", row);
    return app->scene().Find(path)->activeInHierarchy();
  }

  test::TempDir dir;
  std::unique_ptr<GameApp> app;
};

TEST_F(LeaderboardTest, TheStartSignsInAndLogsTheStatusByName) {
  Boot();
  EXPECT_GE(FindLog("sign in status Success"), 0);
  ASSERT_NE(Local(), nullptr);
  EXPECT_TRUE(Local()->signedIn());
  // The folder has no settings file and SetUp removed the variables, so all four settings are
  // reported missing.
  EXPECT_GE(FindLog("build settings: ad app key missing, ad banner id missing, leaderboard id missing, server url missing"), 0);
}

TEST_F(LeaderboardTest, EveryTrophyChangePostsTheStoredTotalAndTheBestAreKeptWithTheirDates) {
  Boot();
  GameModel& game = Model::Instance().Game();
  GooglePlayGameManager& gpg = GooglePlayGameManager::Instance();
  // The steps build on each other: each starts from the trophy total the one before left, so their
  // order matters.
  struct Case {
    int set;
    int day;  // of December 2026, when it is set
    std::vector<int> posted;
  } cases[] = {
      {120, 23, {120}},
      {100, 24, {100}},  // lower totals are posted too
      {-5, 25, {0}},     // clamped before posting
      {0, 26, {}},       // the same value again: nothing
      {100, 27, {100}},  // a total reached before keeps its first date
  };
  for (const Case& c : cases) {
    // Pinned before the total changes, because the entry is dated at the moment of posting.
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, c.day, 9, 30));
    // postedScores() keeps growing through the loop. Remembering its size first lets the slice
    // below hold just what this step added, which is empty when the total did not change.
    const size_t before = gpg.postedScores().size();
    game.SetPlayerTrophy(c.set);
    const std::vector<int> posted(gpg.postedScores().begin() + static_cast<long>(before), gpg.postedScores().end());
    EXPECT_EQ(posted, c.posted) << c.set;
  }
  // Four posts leave three entries, highest first. The -5 is stored as 0 on the 25th, and the
  // second 100, posted on the 27th, does not replace the date of the 24th.
  const std::vector<LeaderboardEntry> expected = {
      {120, "2026-12-23T09:30:00"}, {100, "2026-12-24T09:30:00"}, {0, "2026-12-25T09:30:00"}};
  EXPECT_EQ(StoredBest(File()), expected);

  // The next start reads them back.
  Boot();
  EXPECT_EQ(Local()->record().Best(), expected);
}

TEST_F(LeaderboardTest, TheTrophyButtonOpensTheBestTotalsAndShowsTheToast) {
  Boot();
  GameModel& game = Model::Instance().Game();
  // The lower total is posted first, so finding 250 in row 1 shows that rows are ordered by total
  // and not by time of posting.
  game.SetPlayerTrophy(80);
  game.SetPlayerTrophy(250);
  GooglePlayGameManager::Instance().ShowScoreBoardUI();
  ASSERT_NE(Board(), nullptr);
  EXPECT_TRUE(Board()->activeInHierarchy());
  EXPECT_EQ(RowText(1, "ScoreText"), "250");
  EXPECT_EQ(RowText(1, "RankText"), "1");
  // The entry is stored with its time of day, but the row shows the date part alone.
  EXPECT_EQ(RowText(1, "DateText"), "2026-12-23");
  EXPECT_EQ(RowText(2, "ScoreText"), "80");
  EXPECT_FALSE(RowShown(3));
  EXPECT_FALSE(app->scene().Find("Canvas/Leaderboard/Panel/EmptyText")->activeInHierarchy());
  EXPECT_EQ(Model::Instance().MessageBox().ToastTips(), "Request Leaderboard!");
  EXPECT_TRUE(UIManager::instance->IsUIActive(UIBoxType::Toast));

  ASSERT_EQ(Button::ClickPath("Canvas/Leaderboard/Panel/BtnClose"), Button::ClickResult::Clicked);
  EXPECT_FALSE(Board()->activeInHierarchy());

  // Opened again it shows what changed meanwhile.
  game.SetPlayerTrophy(300);
  GooglePlayGameManager::Instance().ShowScoreBoardUI();
  EXPECT_EQ(RowText(1, "ScoreText"), "300");
  // There are now three totals, 300, 250 and 80, so the row that was hidden before comes into use.
  EXPECT_TRUE(RowShown(3));
}

TEST_F(LeaderboardTest, AnEmptyBoardSaysSo) {
  Boot();
  GooglePlayGameManager::Instance().ShowScoreBoardUI();
  ASSERT_NE(Board(), nullptr);
  // Nothing has been posted in this fresh folder, and the start itself adds no entry, so even the
  // first row is hidden.
  EXPECT_FALSE(RowShown(1));
  EXPECT_TRUE(app->scene().Find("Canvas/Leaderboard/Panel/EmptyText")->activeInHierarchy());
}

TEST_F(LeaderboardTest, TheTrophyButtonStillShowsTheToastWithoutGameServices) {
  Boot();
  GameServicesSdk::Install(nullptr);  // as if never signed in
  Model::Instance().MessageBox().SetToastTips("");
  GooglePlayGameManager::Instance().ShowScoreBoardUI();
  EXPECT_EQ(Model::Instance().MessageBox().ToastTips(), "Request Leaderboard!");
  // A start does not create the board object; it appears once a provider shows it, and here there
  // is none.
  EXPECT_EQ(Board(), nullptr);
  Model::Instance().Game().SetPlayerTrophy(40);  // posted nowhere, no crash
  // The manager notes the total in its own list even when no SDK is there to receive it.
  EXPECT_EQ(GooglePlayGameManager::Instance().postedScores().back(), 40);
}

// Drives the provider directly, without a game. The callbacks have run by the time the calls
// return, which is why the results can be compared straight away.
TEST(LeaderboardServicesTest, BeforeSignInNothingIsReportedOrShown) {
  test::TempDir dir;
  LocalGameServicesProvider sdk(dir.file(LeaderboardRecord::kFileName));
  sdk.Initialize(GameServicesConfig::Default());
  std::vector<bool> results;
  // A refused report still answers its callback, with false, so a caller is never left waiting.
  sdk.ReportScore(50, "", [&](bool ok) { results.push_back(ok); });
  sdk.ShowLeaderboardUI();
  EXPECT_FALSE(sdk.LeaderboardShown());
  EXPECT_FALSE(FileSystem::Exists(dir.file(LeaderboardRecord::kFileName)));
  std::vector<SignInStatus> statuses;
  sdk.Authenticate(SignInInteractivity::CanPromptOnce, [&](SignInStatus s) { statuses.push_back(s); });
  sdk.ReportScore(50, "", [&](bool ok) { results.push_back(ok); });
  EXPECT_EQ(statuses, std::vector<SignInStatus>{SignInStatus::Success});
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_EQ(StoredBest(dir.file(LeaderboardRecord::kFileName)).size(), 1u);
}

TEST(LeaderboardRecordTest, OnlyTheTenBestDistinctTotalsAreKeptAndOnlyChangesAreWritten) {
  test::TempDir dir;
  LeaderboardRecord record(dir.file(LeaderboardRecord::kFileName));
  record.Load();
  // Twelve rising totals all enter the list, since each is a new best. With room for ten, posting
  // 110 pushes out 10 and posting 120 pushes out 20, which leaves 120 down to 30.
  for (int score = 10; score <= 120; score += 10) EXPECT_TRUE(record.Post(score, "2026-12-23T10:00:00"));
  ASSERT_EQ(record.Best().size(), LeaderboardRecord::kMaxEntries);
  EXPECT_EQ(record.Best().front().score, 120);
  EXPECT_EQ(record.Best().back().score, 30);
  // Kept to show that the three refused posts below leave the file as it was, byte for byte.
  const std::string written = test::ReadAll(record.path());
  EXPECT_FALSE(record.Post(20, "2026-12-24T10:00:00")) << "below the tenth best";
  EXPECT_FALSE(record.Post(120, "2026-12-24T10:00:00")) << "already there";
  EXPECT_FALSE(record.Post(-1, "2026-12-24T10:00:00"));
  EXPECT_EQ(test::ReadAll(record.path()), written);
  // 35 beats the tenth best, 30, and takes its place at the end of the list.
  EXPECT_TRUE(record.Post(35, "2026-12-24T10:00:00"));
  EXPECT_EQ(record.Best().back().score, 35);
  EXPECT_EQ(StoredBest(record.path()), record.Best());
}

TEST(LeaderboardRecordTest, DamagedFilesAreMovedAsideAndTheRecordStartsEmpty) {
  // A sound entry placed before a bad one, so the reason must name index 1 and not simply the
  // first entry.
  const std::string entry = R"({"score": 10, "date": "2026-12-23T10:00:00"})";
  // `reason` has to appear within the logged line. The huge score is 2^64 - 1, which a plain
  // conversion to int would typically turn into -1; it must be refused by range instead.
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"not json", "{\"version\": 1, \"best\": [", "not valid JSON"},
      {"a list", "[]", "not a JSON object"},
      {"no version", R"({"best": []})", "version must be 1"},
      {"later version", R"({"version": 2, "best": []})", "version must be 1"},
      {"best not a list", R"({"version": 1, "best": {}})", "best must be a list"},
      {"entry not an object", R"({"version": 1, "best": [7]})", "best[0] must be an object"},
      {"negative score", R"({"version": 1, "best": [)" + entry + R"(, {"score": -3, "date": "2026-12-23T10:00:00"}]})",
       "best[1].score"},
      {"score text", R"({"version": 1, "best": [{"score": "9", "date": "2026-12-23T10:00:00"}]})", "best[0].score"},
      {"score fraction", R"({"version": 1, "best": [{"score": 9.5, "date": "2026-12-23T10:00:00"}]})",
       "best[0].score"},
      {"huge score", R"({"version": 1, "best": [{"score": 18446744073709551615, "date": "2026-12-23T10:00:00"}]})",
       "best[0].score"},
      {"no date", R"({"version": 1, "best": [{"score": 9}]})", "best[0].date"},
      {"no such day", R"({"version": 1, "best": [{"score": 9, "date": "2026-02-30T10:00:00"}]})", "best[0].date"},
      {"date without seconds", R"({"version": 1, "best": [{"score": 9, "date": "2026-12-23T10:00"}]})",
       "best[0].date"},
  };
  for (const Case& c : cases) {
    // A folder for each case keeps the ".corrupt" name free, so the moved file can be looked up
    // under that exact name.
    test::TempDir dir;
    const std::string path = dir.file(LeaderboardRecord::kFileName);
    { std::ofstream(path, std::ios::binary) << c.text; }
    LeaderboardRecord record(path);
    Debug::ClearHistory();
    record.Load();
    EXPECT_TRUE(record.Best().empty()) << c.name;
    // Moving the damaged file away frees its path, so saving stays allowed.
    EXPECT_TRUE(record.writable()) << c.name;
    EXPECT_EQ(test::ReadAll(path + ".corrupt"), c.text) << c.name;
    ASSERT_EQ(Debug::history().size(), 1u) << c.name;
    EXPECT_NE(Debug::history().back().find(c.reason), std::string::npos) << c.name << ": " << Debug::history().back();
    EXPECT_NE(Debug::history().back().find("moved aside"), std::string::npos) << c.name;
    // The next total starts a fresh, sound file.
    EXPECT_TRUE(record.Post(5, "2026-12-23T11:00:00"));
    EXPECT_EQ(StoredBest(path), (std::vector<LeaderboardEntry>{{5, "2026-12-23T11:00:00"}})) << c.name;
  }
}

TEST(LeaderboardRecordTest, ASoundFileInAnyOrderIsTidiedNotRefused) {
  test::TempDir dir;
  const std::string path = dir.file(LeaderboardRecord::kFileName);
  nlohmann::json best = nlohmann::json::array();
  // Twelve totals from 0 to 110 in rising order: the wrong way round and two more than the list
  // holds.
  for (int i = 0; i < 12; ++i) best.push_back({{"score", i * 10}, {"date", "2026-12-23T10:00:00"}});
  best.push_back({{"score", 110}, {"date", "2026-12-01T10:00:00"}});  // the same total, reached earlier
  { std::ofstream(path) << nlohmann::json{{"version", 1}, {"best", best}}.dump(); }
  LeaderboardRecord record(path);
  record.Load();
  ASSERT_EQ(record.Best().size(), LeaderboardRecord::kMaxEntries);
  // Of two entries with the same total the earlier date wins, although it stands later in the
  // file.
  EXPECT_EQ(record.Best()[0], (LeaderboardEntry{110, "2026-12-01T10:00:00"}));
  EXPECT_EQ(record.Best()[1].score, 100);
  // Thirteen entries hold twelve distinct totals; the ten best run from 110 down to 20.
  EXPECT_EQ(record.Best().back().score, 20);
  EXPECT_FALSE(FileSystem::Exists(path + ".corrupt"));
}

TEST(LeaderboardRecordTest, ADamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
  test::TempDir dir;
  const std::string path = dir.file(LeaderboardRecord::kFileName);
  // Every name MoveAside would use is taken.
  std::ofstream(path + ".corrupt") << "old";
  // Together with the plain name this takes ".corrupt" and ".corrupt.2" up to ".corrupt.999".
  for (int n = 2; n < 1000; ++n) std::ofstream(path + ".corrupt." + std::to_string(n)) << "old";
  std::ofstream(path, std::ios::binary) << "damaged";
  LeaderboardRecord record(path);
  Debug::ClearHistory();
  record.Load();
  EXPECT_FALSE(record.writable());
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history().back().find("could not be moved aside"), std::string::npos);
  // Post returns true because the list changed. It does not promise that the total was saved: here
  // the file stays untouched.
  EXPECT_TRUE(record.Post(70, "2026-12-23T10:00:00")) << "kept in memory";
  EXPECT_EQ(record.Best().size(), 1u);
  EXPECT_EQ(test::ReadAll(path), "damaged");
}

}  // namespace
}  // namespace sl
