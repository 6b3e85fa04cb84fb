// The balance targets: how the report judges its figures, and the shipped scene
// values holding every target on both boards, for the fast bot and at a person's pace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/BalanceReport.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// A baseline that meets the targets of both paces, so a case that changes one figure tests that
// figure alone. The later win rate of 0.5 fits both: the cases below show 0.34 and 0.61 missing at
// the human pace, while the fast bot still holds at 0.65 and misses at 0.71.
BalanceReport Holding(bool human) {
  BalanceReport r;
  r.humanPace = human;
  r.games = 200;
  r.firstFiveWinRate = 0.8;
  r.laterWinRate = 0.5;
  r.roundsInRange = 0.7;
  r.fightMedian = 8;
  r.fightsInRange = 0.9;
  r.firstGames = 10;
  r.firstGamesWon = 8;
  r.firstGamesInTime = 8;
  r.laterGames = 150;
  r.ghostGames = 10;
  r.ghostGamesInTime = 8;
  return r;
}

TEST(BalanceTargetsTest, EachFigureOutsideItsTargetIsNamedAndOnlyThePacesOwnTargetsCount) {
  struct Case {
    const char* name;
    bool human;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*change)(BalanceReport&);
    const char* missed;  // nullptr: all hold
  } cases[] = {
      {"fast, all in", false, [](BalanceReport&) {}, nullptr},
      {"first five at the bound", false, [](BalanceReport& r) { r.firstFiveWinRate = 0.7; }, nullptr},
      {"first five below", false, [](BalanceReport& r) { r.firstFiveWinRate = 0.69; }, "first five games won"},
      {"later too rare", false, [](BalanceReport& r) { r.laterWinRate = 0.002; }, "later games won"},
      {"later too common", false, [](BalanceReport& r) { r.laterWinRate = 0.71; }, "later games won"},
      {"half the games in range is not most", false, [](BalanceReport& r) { r.roundsInRange = 0.5; },
       "games of 3 to 12 rounds"},
      {"fights too long", false, [](BalanceReport& r) { r.fightMedian = 15.5; }, "fight length, median"},
      {"fights out of range", false, [](BalanceReport& r) { r.fightsInRange = 0.4; }, "fights of 2 to 15 s"},
      {"a game given up", false, [](BalanceReport& r) { r.unfinished = 1; }, "games given up at the time limit"},
      {"first games do not bind the fast bot", false, [](BalanceReport& r) { r.firstGamesInTime = 0; }, nullptr},
      {"human, all in", true, [](BalanceReport&) {}, nullptr},
      {"the fast bot's figures do not bind the human pace", true,
       [](BalanceReport& r) {
         // Each of these figures would miss for the fast bot; at the human pace none may be
         // reported.
         r.firstFiveWinRate = 0.1;
         r.roundsInRange = 0.1;
         r.fightMedian = 30;
         r.fightsInRange = 0.1;
       },
       nullptr},
      {"human later games too rare", true, [](BalanceReport& r) { r.laterWinRate = 0.34; }, "later games won"},
      {"human later games too common", true, [](BalanceReport& r) { r.laterWinRate = 0.61; }, "later games won"},
      {"the fast bot may win more later games", false, [](BalanceReport& r) { r.laterWinRate = 0.65; }, nullptr},
      {"human ghost games too long", true, [](BalanceReport& r) { r.ghostGamesInTime = 5; },
       "ghost games of at most 180 s"},
      {"ghost games do not bind the fast bot", false, [](BalanceReport& r) { r.ghostGamesInTime = 0; }, nullptr},
      {"a series of first games only has no later or ghost games to judge", true,
       [](BalanceReport& r) {
         // The rates go to zero with the counts. With games behind it, a later win rate of 0 would
         // miss the human target, since 0.34 already does; with no games it must not be judged.
         r.laterGames = 0;
         r.laterWinRate = 0;
         r.ghostGames = 0;
         r.ghostGamesInTime = 0;
       },
       nullptr},
      {"first game lost in half the seeds", true, [](BalanceReport& r) { r.firstGamesWon = 5; }, "first game won"},
      {"first games too short or long", true, [](BalanceReport& r) { r.firstGamesInTime = 3; },
       "first games of 60 to 150 s"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one case's change cannot leak into the next.
    BalanceReport r = Holding(c.human);
    c.change(r);
    const std::vector<std::string> missed = r.Missed();
    const std::string table = r.Table();
    if (!c.missed) {
      // The streamed message is evaluated only when the check fails, so front() is not called on
      // an empty list.
      EXPECT_TRUE(missed.empty()) << c.name << ": " << missed.front();
      EXPECT_NE(table.find("Targets: all hold."), std::string::npos) << c.name;
    } else {
      // Exactly one miss shows that the change tripped no second target; the assert also guards
      // the index below.
      ASSERT_EQ(missed.size(), 1u) << c.name;
      EXPECT_EQ(missed[0], c.missed) << c.name;
      // The full stop right after the name makes the match fail if the table listed another target
      // behind it.
      EXPECT_NE(table.find("Targets missed: " + std::string(c.missed) + "."), std::string::npos) << c.name << table;
    }
  }
}

// Ghost games are the armed ones from the sixth on: before it the enemy spawns at random.
TEST(BalanceFiguresTest, GhostGamesCountFromTheSixthGameAndTheirLengthIsMeasured) {
  std::vector<AutoPlayer::GameResult> results;
  // Each game added is finished and has five rounds, so the results differ only in number, arming,
  // outcome and length.
  auto add = [&](int number, bool ghost, bool won, float seconds) {
    AutoPlayer::GameResult g;
    g.number = number;
    g.ghostArmed = ghost;
    g.won = won;
    g.seconds = seconds;
    g.finished = true;
    g.rounds = 5;
    results.push_back(g);
  };
  add(4, true, true, 60);  // armed, but before the replay starts
  add(6, true, false, 120);
  // A later game but not an armed one: its 500 s must stay out of the ghost figures, where it
  // would become the maximum.
  add(7, false, true, 500);
  // One second past the 180 s limit, so it counts as a ghost game but not as one in time.
  add(8, true, true, 181);
  add(9, true, false, 90);
  const BalanceReport r = BalanceReport::From(results);
  // Games 6, 7, 8 and 9; game 4 is too early.
  EXPECT_EQ(r.laterGames, 4);
  // Games 6, 8 and 9. Only game 8 was won, and games 6 and 9, at 120 s and 90 s, were in time.
  EXPECT_EQ(r.ghostGames, 3);
  EXPECT_EQ(r.ghostGamesWon, 1);
  EXPECT_EQ(r.ghostGamesInTime, 2);
  EXPECT_DOUBLE_EQ(r.ghostSecondsMin, 90);
  // The lengths arrive as 120, 181, 90, so the middle one in order of size is 120, not the 181
  // that stands in the middle of the list.
  EXPECT_DOUBLE_EQ(r.ghostSecondsMedian, 120);
  EXPECT_DOUBLE_EQ(r.ghostSecondsMax, 181);
}

// Standard error is merged into the output, so a failed expectation prints the program's messages
// along with its report.
test::ShellResult Launch(const std::string& args) {
  return test::RunShell(std::string(SWIPELEGION_BINARY) + " " + args + " 2>&1");
}

// Both paces over the report's full 200 games.
class ShippedBalanceTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ShippedBalanceTest, HoldsEveryTarget) {
#ifndef NDEBUG
  // GTEST_SKIP returns from the test, so without NDEBUG no game is launched, though the code below
  // is still compiled.
  GTEST_SKIP() << "hundreds of games: for the optimised build";
#endif
  const auto [board, pace] = GetParam();
  // The seed is fixed, so each run of the test asks for the same series of games.
  test::ShellResult r = Launch(std::string("--balance-report --board ") + board + " --pace " + pace + " --seed 1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Targets: all hold."), std::string::npos) << r.out;
}

// Names each instance by its board and pace, such as swipe_fast. The separator is an underscore
// because gtest accepts only letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(BoardsAndPaces, ShippedBalanceTest,
                         ::testing::Values(std::pair{"swipe", "fast"}, std::pair{"swipe", "human"},
                                           std::pair{"link", "fast"}, std::pair{"link", "human"}),
                         [](const auto& info) { return std::string(info.param.first) + "_" + info.param.second; });

}  // namespace
}  // namespace sl
