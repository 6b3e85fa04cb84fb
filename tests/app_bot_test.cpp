// The bot and scripted sessions as a tester drives them: whole games from the
// command line, reproducible from their seed, and scripts that stop on a bad line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/AutoPlayer.h"
#include "model/GameConst.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

struct Output {
  int code = -1;
  std::string out, err;
};

Output Launch(const std::string& args) {
  test::TempDir tmp;
  test::ShellResult r = test::RunShell(std::string(SWIPELEGION_BINARY) + " " + args + " 2>" + tmp.file("err"));
  return {r.code, r.out, test::ReadAll(tmp.file("err"))};
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(BotTest, SameSeedAndFolderGiveTheSameGamesAndARecordOfThem) {
  test::TempDir a, b;
  Output first = Launch("--headless --autoplay 12 --seed 5 --data-dir " + a.path());
  Output second = Launch("--headless --autoplay 12 --seed 5 --data-dir " + b.path());
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  std::vector<std::string> lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 13u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(lines[i].rfind("game " + std::to_string(i + 1) + ": ", 0), 0u) << lines[i];
  EXPECT_EQ(lines[12].rfind("summary: 12 games", 0), 0u) << lines[12];

  // Every finished game joined the ghost record, which the tool prints.
  Output show = Launch("ghost show --data-dir " + a.path());
  ASSERT_EQ(show.code, 0) << show.err;
  auto record = nlohmann::json::parse(show.out);
  EXPECT_EQ(record["SpawnRecord"].size(), 12u);

  // A different seed plays differently.
  test::TempDir c;
  EXPECT_NE(Launch("--headless --autoplay 12 --seed 6 --data-dir " + c.path()).out, first.out);
}

TEST(BotTest, MovesFollowTheBoardRulesAndPreferTheCorner) {
  using Grid = AutoPlayer::Grid;
  // [x][y]: column x from the left, row y from the bottom.
  Grid g{};
  g[0][0] = 1;
  g[1][0] = 1;
  g[2][0] = 2;
  int merges = 0;
  Grid left = AutoPlayer::Apply(g, AutoPlayer::Move::Left, merges);
  EXPECT_EQ(left[0][0], 2);
  EXPECT_EQ(left[1][0], 2);  // the new 2 does not merge again in the same move
  EXPECT_EQ(left[2][0], 0);
  EXPECT_EQ(merges, 2);
  // The highest level merges no further, for the bot as on the board.
  Grid top{};
  top[0][0] = top[1][0] = GameConst::kMaxLevel;
  merges = 0;
  EXPECT_EQ(AutoPlayer::Apply(top, AutoPlayer::Move::Left, merges), top);
  EXPECT_EQ(merges, 0);
  AutoPlayer::Move m;
  ASSERT_TRUE(AutoPlayer::ChooseMove(g, m));
  EXPECT_TRUE(m == AutoPlayer::Move::Left || m == AutoPlayer::Move::Right);  // the merging moves
  Grid full{};
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) full[x][y] = 1 + (x + y) % 2;  // a checkerboard: no move changes it
  EXPECT_FALSE(AutoPlayer::ChooseMove(full, m));
}

TEST(ScriptTest, ABadLineStopsTheScriptWithItsNumberAndReason) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"jump 3", "unknown command 'jump'"},
      {"wait", "'wait' takes 1 argument"},
      {"wait soon", "wait needs a number of seconds"},
      {"wait -1", "wait needs a number of seconds"},
      {"swipe sideways", "swipe needs left, right, up or down"},
      {"clock 2026-13-01T10:00", "clock needs a local time"},
      {"clock 2026-01-01T-1:-1", "clock needs a local time"},
      {"clock 2026-01-01T10:00:-5", "clock needs a local time"},
      {"clock +026-01-01T10:00", "clock needs a local time"},
      {"ads maybe", "ads needs ready, none or fail"},
      {"dump now", "'dump' takes 0 arguments"},
      {"tap UIRoot/Nowhere/Btn", "cannot tap UIRoot/Nowhere/Btn"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    {
      FILE* f = std::fopen(dir.file("s.txt").c_str(), "w");
      std::fprintf(f, "# a comment\n\ndump\n%s\ndump\n", c.line);
      std::fclose(f);
    }
    Output r = Launch("--headless --seed 1 --data-dir " + dir.path() + " --script " + dir.file("s.txt"));
    EXPECT_EQ(r.code, 2) << c.line;
    EXPECT_NE(r.err.find("line 4: " + std::string(c.reason)), std::string::npos) << c.line << "\n" << r.err;
    EXPECT_EQ(Lines(r.out).size(), 1u) << c.line;  // the lines after the bad one did not run
  }
}

// A huge bad line is named by its number and a short cut of it; a folder
// given as the script is refused, not run as an empty script.
TEST(ScriptTest, AHugeBadLineGivesAShortMessageAndAFolderIsNoScript) {
  test::TempDir dir;
  {
    FILE* f = std::fopen(dir.file("s.txt").c_str(), "w");
    std::fputs("dump\nwait ", f);
    const std::string huge(10 << 20, '9');
    std::fputs(huge.c_str(), f);
    std::fputs("x\ndump\n", f);
    std::fclose(f);
  }
  Output r = Launch("--headless --seed 1 --data-dir " + dir.path() + " --script " + dir.file("s.txt"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("line 2: wait needs a number of seconds from 0 to 86400, not '9999"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(10485761 characters)"), std::string::npos) << r.err.substr(0, 300);
  EXPECT_LT(r.err.size(), 300u);
  EXPECT_EQ(Lines(r.out).size(), 1u);

  r = Launch("--headless --seed 1 --data-dir " + dir.path() + " --script " + dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
}

TEST(ScriptTest, DumpShowsTheClockSwipesAndScreens) {
  test::TempDir dir;
  {
    FILE* f = std::fopen(dir.file("s.txt").c_str(), "w");
    std::fputs("clock 2026-12-23T15:00\ndump\nquit\ndump\n", f);
    std::fclose(f);
  }
  Output r = Launch("--headless --seed 1 --data-dir " + dir.path() + " --script " + dir.file("s.txt"));
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u);  // nothing after quit
  auto d = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(d["player"]["level"], 1);
  EXPECT_EQ(d["grid"].size(), 4u);
  EXPECT_EQ(d["round"], 0);
  std::vector<std::string> screens = d["screens"];
  EXPECT_NE(std::find(screens.begin(), screens.end(), "Hud"), screens.end());
  EXPECT_NE(std::find(screens.begin(), screens.end(), "Main"), screens.end());
  EXPECT_EQ(d["messageBox"]["title"], "提示");
}

}  // namespace
}  // namespace sl
