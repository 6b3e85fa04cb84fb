// The files the game reads and writes as a hostile disk would meet them:
// FIFOs, devices and links in place of saved files, files too large, a disk
// that fills mid-write, and saves that fail and are tried again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/PreferenceStore.h"
#include "services/LeaderboardRecord.h"
#include "services/LocalAnalyticsProvider.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Runs `fn` on a thread of its own and fails when it has not returned in
// time (a read blocked on a FIFO); the stuck thread is left behind.
template <typename Fn>
bool ReturnsInTime(Fn fn) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  std::thread([fn, done] {
    fn();
    done->set_value();
  }).detach();
  return f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { SaveStatus::ResetForTesting(); }
  void TearDown() override {
    SaveStatus::SetListener(nullptr);
    SaveStatus::ResetForTesting();
  }
  test::TempDir dir;
};

TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheirBound) {
  WriteText(dir.file("small"), "12345");
  WriteText(dir.file("big"), std::string(2048, 'x'));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.file("zero"));
  fs::create_symlink(dir.file("fifo"), dir.file("tofifo"));
  fs::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    size_t bound;
    bool ok;
    const char* why;
  } cases[] = {
      {"small", 5, true, ""},
      {"small", 4, false, "is larger than 4 bytes"},
      {"big", 2 * FileSystem::kKiB, true, ""},
      {"big", FileSystem::kKiB, false, "is larger than 1 KiB"},
      {"fifo", FileSystem::kMiB, false, "is not a regular file"},
      {"tofifo", FileSystem::kMiB, false, "is not a regular file"},
      {"zero", FileSystem::kMiB, false, "is not a regular file"},
      {"folder", FileSystem::kMiB, false, "is not a regular file"},
      {"missing", FileSystem::kMiB, false, "cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    auto result = std::make_shared<std::pair<bool, std::string>>();
    const std::string path = dir.file(c.name);
    ASSERT_TRUE(ReturnsInTime([=] {
      std::string text;
      result->first = FileSystem::ReadFile(path, text, c.bound, &result->second);
    })) << c.name << " blocked the read";
    EXPECT_EQ(result->first, c.ok) << c.name;
    EXPECT_EQ(result->second, c.why) << c.name;
  }
}

TEST_F(FilesTest, AtomicWriteNeverReplacesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  fs::create_directory(dir.file("folder"));
  std::vector<std::string> targets = {"fifo", "folder"};
  // A device node, where the machine lets us make one (root).
  if (::mknod(dir.file("device").c_str(), S_IFCHR | 0644, makedev(1, 7)) == 0) targets.push_back("device");
  for (const std::string& name : targets) {
    const fs::file_type before = fs::symlink_status(dir.file(name)).type();
    std::string why;
    EXPECT_FALSE(FileSystem::WriteFileAtomic(dir.file(name), "data", &why)) << name;
    EXPECT_NE(why.find("is not a regular file"), std::string::npos) << name << ": " << why;
    EXPECT_EQ(fs::symlink_status(dir.file(name)).type(), before) << name << " was replaced";
    EXPECT_FALSE(fs::exists(dir.file(name + ".tmp"))) << name;
  }
}

TEST_F(FilesTest, AtomicWriteFollowsALinkAndReplacesItsTarget) {
  fs::create_directory(dir.file("real"));
  WriteText(dir.file("real/prefs.json"), "old");
  fs::create_symlink("real/prefs.json", dir.file("relative"));  // counted from the link's folder
  fs::create_symlink(dir.file("relative"), dir.file("chain"));  // a link to a link
  fs::create_symlink(dir.file("real/new.json"), dir.file("dangling"));
  for (const char* link : {"relative", "chain"}) {
    const std::string text = std::string("written through ") + link;
    ASSERT_TRUE(FileSystem::WriteFileAtomic(dir.file(link), text)) << link;
    EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link << " became a plain file";
    EXPECT_EQ(test::ReadAll(dir.file("real/prefs.json")), text);
  }
  ASSERT_TRUE(FileSystem::WriteFileAtomic(dir.file("dangling"), "first"));
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling")));
  EXPECT_EQ(test::ReadAll(dir.file("real/new.json")), "first");
  // A link to a device is followed to the device, which is left alone.
  fs::create_symlink("/dev/null", dir.file("null"));
  EXPECT_FALSE(FileSystem::WriteFileAtomic(dir.file("null"), "x"));
  EXPECT_TRUE(fs::is_symlink(dir.file("null")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FilesTest, AFailedSaveIsSaidOnceAndTriedAgainAtTheNextFlush) {
  std::vector<std::string> said;
  SaveStatus::SetListener([&](const std::string& path, const std::string& why) { said.push_back(path + ": " + why); });
  PreferenceStore store(dir.file("preferences.json"));
  LeaderboardRecord board(dir.file("leaderboard.json"));
  store.SetInt("playertrophy", 40);
  {
    test::FileSizeLimit full(16);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(board.Post(40, "2026-12-24T08:00:00"));
    EXPECT_FALSE(board.Post(40, "2026-12-24T08:00:00"));  // no new total, the write is tried again all the same
  }
  ASSERT_EQ(said.size(), 2u);  // once per file, not once per attempt
  EXPECT_EQ(said[0], dir.file("preferences.json") + ": File too large");
  EXPECT_EQ(said[1], dir.file("leaderboard.json") + ": File too large");
  EXPECT_TRUE(SaveStatus::AnyFailed());
  EXPECT_FALSE(fs::exists(dir.file("preferences.json")));
  EXPECT_FALSE(fs::exists(dir.file("preferences.json.tmp")));

  // Room again: the next flush of each file saves everything kept in memory.
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(dir.file("preferences.json")).GetInt("playertrophy"), 40);
  EXPECT_FALSE(board.Post(40, "2026-12-24T08:00:00"));
  LeaderboardRecord reread(dir.file("leaderboard.json"));
  reread.Load();
  ASSERT_EQ(reread.Best().size(), 1u);
  EXPECT_EQ(reread.Best()[0].score, 40);
  EXPECT_EQ(said.size(), 2u);
}

TEST_F(FilesTest, AnalyticsLinesAreWholeOrNotWrittenAtAll) {
  const std::string path = dir.file("analytics.jsonl");
  LocalAnalyticsProvider analytics(path);
  analytics.LogEvent("shop", "shop_open", "normal_shop");
  const std::string first = test::ReadAll(path);
  ASSERT_FALSE(first.empty());
  {
    // Room for half a line: the short write is cut back off.
    test::FileSizeLimit full(first.size() + first.size() / 2);
    analytics.LogEvent("level", "level_state", "pass");
    EXPECT_EQ(test::ReadAll(path), first);
  }
  // The event waited and is written, whole, with the next one.
  analytics.LogEvent("level", "level_state", "fail");
  const std::string all = test::ReadAll(path);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3);
  EXPECT_NE(all.find("\"pass\""), std::string::npos);
  EXPECT_LT(all.find("\"pass\""), all.find("\"fail\""));
}

TEST_F(FilesTest, ATornAnalyticsTailIsCutAtTheNextStart) {
  const std::string whole = "{\"name\":\"a\"}\n{\"name\":\"b\"}\n";
  const std::string longLine(10000, 'x');  // longer than one read back from the end
  struct Case {
    std::string before, after;
  } cases[] = {
      {whole, whole},
      {whole + "{\"name\":\"c", whole},
      {whole + longLine, whole},
      {"{\"na", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    WriteText(dir.file("analytics.jsonl"), c.before);
    LocalAnalyticsProvider analytics(dir.file("analytics.jsonl"));
    EXPECT_EQ(test::ReadAll(dir.file("analytics.jsonl")), c.after) << c.before.substr(0, 40);
  }
}

TEST_F(FilesTest, TheLogIsRotatedAtItsCapAndPausedOnANearlyFullDisk) {
  const std::string path = dir.file("swipelegion.log");
  {
    LogFile log(path, 4096, 0);
    for (int i = 0; i < 1000; ++i) log.Write("line " + std::to_string(i));
  }
  EXPECT_LE(fs::file_size(path), 4096u);
  EXPECT_LE(fs::file_size(path + ".1"), 4096u);
  const std::string last = test::ReadAll(path);
  EXPECT_NE(last.find("line 999\n"), std::string::npos);
  {
    // Less free space than the reserve: one note, then nothing.
    LogFile log(path, 4096, UINT64_MAX);
    for (int i = 0; i < 1000; ++i) log.Write("line " + std::to_string(i));
  }
  const std::string paused = test::ReadAll(path);
  EXPECT_EQ(paused.rfind("log paused", 0), 0u) << paused;
  EXPECT_EQ(paused.find("line"), std::string::npos);
  // A FIFO in the log's place neither blocks the game nor gets written.
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_TRUE(ReturnsInTime([path] { LogFile(path).Write("x"); }));
  EXPECT_TRUE(fs::is_fifo(path));
}

// Two processes saving the same file at once each write their own
// temporary file: no save fails, and the file is always one of them whole.
TEST_F(FilesTest, TwoProcessesSavingOneFileNeverMeetInATemporaryFile) {
  const std::string path = dir.file("preferences.json");
  auto content = [](char who, int n) { return std::string(32 * 1024, who) + std::to_string(n); };
  constexpr int kSaves = 300;
  auto saveAll = [&](char who) {
    int failed = 0;
    for (int n = 0; n < kSaves; ++n) failed += !FileSystem::WriteFileAtomic(path, content(who, n));
    return failed;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(std::min(saveAll('c'), 100));
  const int parentFailed = saveAll('p');
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of the other process failed";
  EXPECT_EQ(parentFailed, 0);
  const std::string last = test::ReadAll(path);
  EXPECT_TRUE(last == content('c', kSaves - 1) || last == content('p', kSaves - 1)) << last.size() << " bytes";
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "preferences.json") << "left behind";
}

// What may sit at a save's temporary name: a file left by a crash is
// replaced; a link or a folder is never written through, and the failure
// names it. Older temporary names block nothing, and the clean-up at a
// start takes only the files.
TEST_F(FilesTest, ATakenTemporaryNameIsNamedAndNeverWrittenThrough) {
  const std::string path = dir.file("preferences.json");
  const std::string tmp = FileSystem::TemporaryPath(path);
  const std::string tmpName = fs::path(tmp).filename().string();
  test::TempDir outside;
  const std::string own = outside.file("own.txt");
  WriteText(own, "not the game's");
  struct Case {
    const char* label;
    std::function<void(const std::string&)> plant;
    bool saved;
    std::string why;
  } cases[] = {
      {"a file left by a crash", [](const std::string& at) { WriteText(at, "torn"); }, true, ""},
      {"a link", [&](const std::string& at) { fs::create_symlink(own, at); }, false, tmpName + " is a link; it is left as it is"},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }, false, tmpName + " is a folder; it is left as it is"},
      {"a link at the old name", [&](const std::string&) { fs::create_symlink(own, path + ".tmp"); }, true, ""},
      {"a folder at the old name", [&](const std::string&) { fs::create_directory(path + ".tmp"); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.plant(tmp);
    std::string why;
    EXPECT_EQ(FileSystem::WriteFileAtomic(path, "saved", &why), c.saved);
    EXPECT_EQ(why, c.why);
    if (c.saved) {
      EXPECT_EQ(test::ReadAll(path), "saved");
    }
    EXPECT_EQ(test::ReadAll(own), "not the game's");
    std::error_code ec;
    fs::remove(tmp, ec);
    fs::remove(path + ".tmp", ec);
    fs::remove(path, ec);
  }
  EXPECT_FALSE(fs::exists(tmp));

  WriteText(dir.file("preferences.json.tmp"), "left by an older run");
  WriteText(dir.file("fakeplayer.dat.12345.tmp"), "left by a crash");
  fs::create_symlink(own, dir.file("leaderboard.json.7.tmp"));
  fs::create_directory(dir.file("settings.json.7.tmp"));
  WriteText(dir.file("notes.txt"), "kept");
  EXPECT_EQ(FileSystem::RemoveStaleTemporaries(dir.path()), 2);
  EXPECT_FALSE(fs::exists(dir.file("preferences.json.tmp")));
  EXPECT_FALSE(fs::exists(dir.file("fakeplayer.dat.12345.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir.file("leaderboard.json.7.tmp")));
  EXPECT_TRUE(fs::is_directory(dir.file("settings.json.7.tmp")));
  EXPECT_TRUE(fs::exists(dir.file("notes.txt")));
  EXPECT_EQ(test::ReadAll(own), "not the game's");
}

// The log and the analytics file are changed in place, so a link (or a
// second name) there would change a file elsewhere: neither is written,
// and each says why.
TEST_F(FilesTest, TheLogAndAnalyticsAreNotWrittenThroughALink) {
  test::TempDir outside;
  const std::string own = outside.file("own.txt");
  const std::string kept = "line one\ntorn last line";
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a link");
    WriteText(own, kept);
    const std::string log = dir.file("swipelegion.log"), analytics = dir.file("analytics.jsonl");
    for (const std::string& at : {log, analytics}) {
      if (hard)
        fs::create_hard_link(own, at);
      else
        fs::create_symlink(own, at);
    }
    const std::string obstacle = hard ? " has another name (a hard link)" : " is a link";
    {
      LogFile file(log);
      file.Write("a line");
      EXPECT_EQ(file.refused(), log + obstacle + "; it is left as it is");
    }
    std::vector<std::string> said;
    SaveStatus::SetListener([&](const std::string& path, const std::string& why) { said.push_back(path + ": " + why); });
    {
      LocalAnalyticsProvider provider(analytics);
      provider.LogEvent("shop", "shop_open", "normal_shop");
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], analytics + ": analytics.jsonl" + obstacle + "; it is left as it is");
    EXPECT_EQ(test::ReadAll(own), kept);
    fs::remove(log);
    fs::remove(analytics);
    SaveStatus::ResetForTesting();
  }
}

}  // namespace
}  // namespace sl
