// The executable as a user runs it: exit codes, messages and what a
// headless run leaves in its data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/TestSupport.h"

namespace sl {
namespace {

struct Result {
  int code = -1;
  std::string out;  // standard output and error together
};

Result RunGame(const std::string& args) {
  std::string cmd = std::string(SWIPELEGION_BINARY) + " " + args + " 2>&1";
  Result r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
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
                         "--headless --frames 1 --size 1x1"};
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

}  // namespace
}  // namespace sl
