// The executable as a user runs it: exit codes, messages and what a
// headless run leaves in its data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/TestSupport.h"

namespace sl {
namespace {

using Result = test::ShellResult;  // standard output and error together
// `wrapper` goes in front of the binary (a time limit, a shell setting limits).
Result RunGame(const std::string& args, const std::string& wrapper = {}) {
  return test::RunShell((wrapper.empty() ? "" : wrapper + " ") + SWIPELEGION_BINARY + " " + args + " 2>&1");
}

int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(CommandLineTest, HelpAndVersionExitZero) {
  Result help = RunGame("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--data-dir"), std::string::npos);
  Result version = RunGame("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("swipelegion ") + SWIPELEGION_VERSION + "\n");
}

TEST(CommandLineTest, WrongArgumentsGiveOneReasonLineAndTheUsage) {
  // Numbers past their range, signed or empty are refused, not wrapped or saturated.
  const char* cases[] = {"--bogus", "--headless --frames", "--headless --frames -3", "--headless --frames ten",
                         "--seed x --headless", "--frames 5", "extra", "--headless --frames 1 --seed -1",
                         "--headless --frames 1 --seed 99999999999999999999999", "--headless --frames 1 --seed ''",
                         "--headless --frames 1 --seed 18446744073709551616", "--headless --frames 1 --seed +5",
                         "--headless --frames 99999999999999999999999", "--headless --frames 9223372036854775808",
                         "--headless --autoplay 0", "--headless --autoplay -1", "--headless --autoplay 2147483648",
                         "--headless --frames 1 --size 1x1", "--headless --frames 1 --server 127.0.0.1:8080",
                         "--headless --frames 1 --server ftp://host", "--headless --frames 1 --server 'http://a b'",
                         "--headless --frames 1 --server http://", "--balance-report --server http://127.0.0.1:1"};
  for (const char* args : cases) {
    Result r = RunGame(args);
    EXPECT_EQ(r.code, 2) << args << "\n" << r.out;
    ASSERT_GE(LineCount(r.out), 2) << args;
    EXPECT_EQ(r.out.rfind("swipelegion: ", 0), 0u) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("usage: swipelegion"), std::string::npos) << args;
    // The reason is a single short line, the usage follows it.
    EXPECT_EQ(r.out.find('\n'), r.out.find("\nusage:")) << args << "\n" << r.out;
    EXPECT_LT(r.out.find('\n'), 120u) << args << "\n" << r.out;
  }
  // The ends of the ranges are taken.
  for (const char* args : {"--headless --frames 0 --seed 18446744073709551615", "--headless --frames 1 --seed 0"}) {
    test::TempDir dir;
    Result r = RunGame(std::string(args) + " --data-dir " + dir.path());
    EXPECT_EQ(r.code, 0) << args << "\n" << r.out;
  }
}

TEST(CommandLineTest, HeadlessRunsTwiceOnTheSameDataFolder) {
  test::TempDir dir;
  std::string args = "--headless --frames 600 --seed 3 --data-dir " + dir.path();
  Result first = RunGame(args);
  ASSERT_EQ(first.code, 0) << first.out;
  auto prefs = nlohmann::json::parse(test::ReadAll(dir.file("preferences.json")));
  // Start-up reads (and so records) the tutorial flag, the map locks and the sign-in day.
  EXPECT_EQ(prefs["int"]["firstgame"], 1);
  EXPECT_EQ(prefs["string"]["lastdailysignkey"], "0");
  EXPECT_EQ(prefs["int"]["maplockstate7"], 1);

  Result second = RunGame(args);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_EQ(nlohmann::json::parse(test::ReadAll(dir.file("preferences.json"))), prefs);
  EXPECT_FALSE(std::filesystem::exists(dir.file("preferences.json.corrupt")));
}

TEST(CommandLineTest, ABadStoreFileIsMovedAsideNotLost) {
  test::TempDir dir;
  {
    FILE* f = std::fopen(dir.file("preferences.json").c_str(), "w");
    std::fputs("\x01\x02 not a store", f);
    std::fclose(f);
  }
  Result r = RunGame("--headless --frames 2 --data-dir " + dir.path());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(test::ReadAll(dir.file("preferences.json.corrupt")), "\x01\x02 not a store");
  EXPECT_NE(test::ReadAll(dir.file("swipelegion.log")).find("preferences.json.corrupt"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(test::ReadAll(dir.file("preferences.json"))));
}

// An open-ended run and a long bot series both stop on SIGTERM or SIGINT
// after a frame, flush the saved game and exit normally.
TEST(CommandLineTest, SigtermOrSigintEndsARunWithAFlush) {
  struct Case {
    bool autoplay;
    int signal;
  };
  for (const Case& c : {Case{false, SIGTERM}, Case{false, SIGINT}, Case{true, SIGTERM}, Case{true, SIGINT}}) {
    SCOPED_TRACE(std::string(c.autoplay ? "autoplay " : "headless ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    test::TempDir dir;
    const std::string out = dir.file("out.txt");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(file, 1);
      ::dup2(file, 2);
      if (c.autoplay)
        ::execl(SWIPELEGION_BINARY, SWIPELEGION_BINARY, "--headless", "--autoplay", "100000", "--data-dir",
                dir.path().c_str(), nullptr);
      else
        ::execl(SWIPELEGION_BINARY, SWIPELEGION_BINARY, "--headless", "--data-dir", dir.path().c_str(), nullptr);
      ::_exit(127);
    }
    // Wait until the run is up (its log exists), then ask it to stop.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.file("swipelegion.log")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, c.signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto prefs = nlohmann::json::parse(test::ReadAll(dir.file("preferences.json")));
    EXPECT_TRUE(prefs["int"].contains("firstgame"));
    if (c.autoplay) {
      const std::string printed = test::ReadAll(out);
      EXPECT_NE(printed.find("swipelegion: interrupted after "), std::string::npos) << printed;
      EXPECT_NE(printed.find("summary: "), std::string::npos) << printed;
    }
  }
}

// FIFOs, links to /dev/zero and 200 MB files in place of the files read at
// start-up: the run neither blocks nor grows, and each is moved aside as a
// damaged file.
TEST(CommandLineTest, StartUpReadsOnlyRegularFilesOfSensibleSize) {
  const char* names[] = {"preferences.json", "settings.json", "leaderboard.json", "fakeplayer.dat"};
  enum Kind { kFifo, kZero, kHuge };
  for (Kind kind : {kFifo, kZero, kHuge}) {
    const char* label = kind == kFifo ? "FIFO" : kind == kZero ? "/dev/zero" : "200 MB";
    test::TempDir dir;
    for (const char* name : names) {
      if (kind == kFifo)
        ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0644), 0);
      else if (kind == kZero)
        std::filesystem::create_symlink("/dev/zero", dir.file(name));
      else {
        std::ofstream(dir.file(name)).close();
        std::filesystem::resize_file(dir.file(name), 200u << 20);  // sparse: no disk used
      }
    }
    Result r = RunGame("--headless --autoplay 1 --seed 1 --data-dir " + dir.path(), "timeout 30");
    ASSERT_EQ(r.code, 0) << label << ": " << r.out;
    const std::string log = test::ReadAll(dir.file("swipelegion.log"));
    for (const char* name : names) {
      const std::string aside = dir.file(std::string(name) + ".corrupt");
      if (kind == kFifo) {
        EXPECT_TRUE(std::filesystem::is_fifo(aside)) << name;
      } else if (kind == kZero) {
        EXPECT_TRUE(std::filesystem::is_symlink(aside)) << name;
      } else {
        EXPECT_EQ(std::filesystem::file_size(aside), 200u << 20) << name;
      }
    }
    EXPECT_NE(log.find(kind == kHuge ? "is larger than" : "is not a regular file"), std::string::npos)
        << label << ": " << log;
    EXPECT_TRUE(nlohmann::json::accept(test::ReadAll(dir.file("preferences.json"))));
  }
}

TEST(CommandLineTest, AScriptThatIsNotARegularFileIsRefused) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("fifo"), "cannot read the script: the file is not a regular file"},
      {dir.file("zero"), "cannot read the script: the file is not a regular file"},
      {dir.path(), "the script " + dir.path() + " is a folder"},
  };
  for (const auto& [script, said] : cases) {
    Result r = RunGame("--headless --script " + script + " --data-dir " + dir.file("data"), "timeout 30");
    EXPECT_EQ(r.code, 2) << script << "\n" << r.out;
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  }
}

// A disk that fills (here: a file size limit, which fails writes as a full
// disk does) loses the saves that do not fit: said once on standard error,
// in a toast, and in the exit code; the next flush with room saves again.
TEST(CommandLineTest, FailedSavesAreSaidOnceAndEndTheRunWithAFailure) {
  test::TempDir dir;
  const std::string limited = "bash -c \"trap '' XFSZ; ulimit -f 2; exec \\\"\\$0\\\" \\\"\\$@\\\"\"";
  Result r = RunGame("--headless --autoplay 3 --seed 1 --data-dir " + dir.path(), limited);
  EXPECT_EQ(r.code, 1) << r.out;
  const std::string said = "swipelegion: could not save " + dir.file("fakeplayer.dat") + " (File too large)";
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << "said more than once:\n" << r.out;
  EXPECT_NE(r.out.find("summary: 3 games"), std::string::npos) << r.out;
  // What was saved is whole.
  EXPECT_TRUE(nlohmann::json::accept(test::ReadAll(dir.file("preferences.json"))));
  Result ghost = RunGame("ghost show --data-dir " + dir.path());
  ASSERT_EQ(ghost.code, 0) << ghost.out;
  const size_t keptBefore = nlohmann::json::parse(ghost.out)["SpawnRecord"].size();
  EXPECT_LT(keptBefore, 3u) << "the limit should have cost a game's record:\n" << ghost.out;

  // With room again the run saves and ends well: what was saved before the
  // limit was met and the new game.
  Result again = RunGame("--headless --autoplay 1 --seed 2 --data-dir " + dir.path());
  EXPECT_EQ(again.code, 0) << again.out;
  ghost = RunGame("ghost show --data-dir " + dir.path());
  EXPECT_EQ(nlohmann::json::parse(ghost.out)["SpawnRecord"].size(), keptBefore + 1) << ghost.out;

  // In a session the player sees it in a toast.
  test::TempDir full;
  {
    std::ofstream script(full.file("s.txt"));
    script << "tap UIRoot/DailySign/Panel/Days/Day1/Button\nwait 0.2\ndump\n";  // signing in saves
  }
  const std::string none = "bash -c \"trap '' XFSZ; ulimit -f 0; exec \\\"\\$0\\\" \\\"\\$@\\\"\"";
  Result session = RunGame("--headless --script " + full.file("s.txt") + " --data-dir " + full.file("data"), none);
  EXPECT_EQ(session.code, 1) << session.out;
  EXPECT_NE(session.out.find("\"toast\":\"Save failed: File too large\""), std::string::npos) << session.out;
}

// A bot run that goes on until stopped, its output in `out`; returns its id
// once it is up (its log exists).
pid_t StartLongRun(const test::TempDir& dir, const std::string& out) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, 1);
    ::dup2(file, 2);
    ::execl(SWIPELEGION_BINARY, SWIPELEGION_BINARY, "--headless", "--autoplay", "100000", "--seed", "1",
            "--data-dir", dir.path().c_str(), nullptr);
    ::_exit(127);
  }
  for (int i = 0; i < 200 && !std::filesystem::exists(dir.file("swipelegion.log")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return pid;
}

// While one game plays on a folder every other mode that writes there is
// refused in one line and a non-zero exit, and nothing of the first run's
// is lost; reading the ghost record still works. The folder is free again
// once the first run ends, however it ends.
TEST(CommandLineTest, OneGameAtATimePlaysOnADataFolder) {
  test::TempDir dir, other;
  {
    std::ofstream script(other.file("s.txt"));
    script << "wait 0.5\n";
  }
  const std::string out = other.file("first.txt");
  const pid_t first = StartLongRun(dir, out);
  ASSERT_GT(first, 0);
  const std::string inUse = "swipelegion: the data folder " + dir.path() + " is in use by another Swipe Legion game";
  const std::string seconds[] = {
      "--headless --autoplay 30 --seed 2",
      "--headless --frames 60",
      "--headless --script " + other.file("s.txt"),
      "--screenshot " + other.file("shot.png"),
  };
  for (const std::string& args : seconds) {
    Result r = RunGame(args + " --data-dir " + dir.path(), "timeout 30");
    EXPECT_NE(r.code, 0) << args << "\n" << r.out;
    EXPECT_EQ(LineCount(r.out), 1) << args << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(inUse, 0), 0u) << args << "\n" << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(other.file("shot.png")));
  Result shown = RunGame("ghost show --data-dir " + dir.path());
  EXPECT_EQ(shown.code, 0) << shown.out;

  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string printed = test::ReadAll(out);
  EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
  EXPECT_EQ(printed.find("could not save"), std::string::npos) << printed;
  int completed = -1;
  const size_t at = printed.find("interrupted after ");
  ASSERT_NE(at, std::string::npos) << printed;
  completed = std::atoi(printed.c_str() + at + std::strlen("interrupted after "));
  ASSERT_GT(completed, 0) << printed;
  // The play count goes up as a game starts: it may be one ahead.
  auto prefs = nlohmann::json::parse(test::ReadAll(dir.file("preferences.json")));
  EXPECT_GE(prefs["int"]["playercount"].get<int>(), completed);
  shown = RunGame("ghost show --data-dir " + dir.path() + " 2>/dev/null");
  ASSERT_EQ(shown.code, 0) << shown.out;
  // A game whose base fell in the last 1.5 s is saved but not yet announced,
  // so the record may hold one game more than the run counted.
  const size_t recorded = nlohmann::json::parse(shown.out)["SpawnRecord"].size();
  EXPECT_GE(recorded, static_cast<size_t>(std::min(completed, 20)));
  EXPECT_LE(recorded, static_cast<size_t>(std::min(completed + 1, 20)));

  // A run killed outright leaves no lock behind.
  const pid_t killed = StartLongRun(dir, out);
  ASSERT_GT(killed, 0);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, &status, 0);
  Result after = RunGame("--headless --frames 2 --data-dir " + dir.path());
  EXPECT_EQ(after.code, 0) << after.out;
}

// Something else by the lock file's name is never opened through: the game
// says what is in the way and does not start.
TEST(CommandLineTest, ALockFileThatIsNoFileIsNamedAndLeftAlone) {
  test::TempDir outside;
  const std::string own = outside.file("own.txt");
  {
    std::ofstream f(own);
    f << "kept";
  }
  const std::pair<std::function<void(const std::string&)>, std::string> cases[] = {
      {[&](const std::string& at) { std::filesystem::create_symlink(own, at); }, " is a link"},
      {[](const std::string& at) { std::filesystem::create_directory(at); }, " is a folder"},
  };
  for (const auto& [plant, said] : cases) {
    test::TempDir dir;
    plant(dir.file(".lock"));
    Result r = RunGame("--headless --frames 2 --data-dir " + dir.path(), "timeout 30");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(LineCount(r.out), 1) << r.out;
    EXPECT_NE(r.out.find(dir.file(".lock") + said), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("preferences.json"))) << r.out;
  }
  EXPECT_EQ(test::ReadAll(own), "kept");
}

// A link in the place of the log or the analytics file never gets what the
// game writes: the file it names stays as it was, byte for byte, and the
// game plays all the same and says why that file is not written.
TEST(CommandLineTest, TheLogAndAnalyticsAreNeverWrittenThroughALink) {
  struct Case {
    const char* name;
    bool hard;
    const char* said;
    int code;  // events that cannot be kept are a failed save
  } cases[] = {
      {"swipelegion.log", false, "no log file this run: ", 0},
      {"swipelegion.log", true, "no log file this run: ", 0},
      {"analytics.jsonl", false, "could not save ", 1},
      {"analytics.jsonl", true, "could not save ", 1},
  };
  // A last line without its newline: the start's cut of a torn line would take it.
  const std::string kept = "a file of the user's own\nits last line";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.hard ? " as a hard link" : " as a link"));
    test::TempDir dir, outside;
    const std::string target = outside.file("own.txt");
    {
      std::ofstream f(target, std::ios::binary);
      f << kept;
    }
    if (c.hard)
      std::filesystem::create_hard_link(target, dir.file(c.name));
    else
      std::filesystem::create_symlink(target, dir.file(c.name));
    Result r = RunGame("--headless --autoplay 2 --seed 1 --data-dir " + dir.path(), "timeout 30");
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find("summary: 2 games"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("swipelegion: ") + c.said + dir.file(c.name)), std::string::npos) << r.out;
    EXPECT_EQ(test::ReadAll(target), kept);
    EXPECT_EQ(std::filesystem::is_symlink(dir.file(c.name)), !c.hard);
  }
}

}  // namespace
}  // namespace sl
