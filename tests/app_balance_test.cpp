// The balance targets: how the report judges its figures, and the shipped scene
// values holding every target on both boards, for the fast bot and at a person's pace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/BalanceReport.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// A baseline that meets the targets of either pace. A case can then change one figure and know
// that whatever is reported missed comes from that change alone.
BalanceReport Holding(bool human) {
  BalanceReport r;
  r.humanPace = human;
  r.games = 200;
  r.firstFiveWinRate = 0.8;
  r.laterWinRate = 0.5;
  r.roundsInRange = 0.7;
  r.fightMedian = 8;
  r.fightsInRange = 0.9;
  // The first-game figures are counts out of these ten: 8 won holds, while the case with 5 won,
  // exactly half, is a miss.
  r.firstGames = 10;
  r.firstGamesWon = 8;
  r.firstGamesInTime = 8;
  return r;
}

TEST(BalanceTargetsTest, EachFigureOutsideItsTargetIsNamedAndOnlyThePacesOwnTargetsCount) {
  struct Case {
    const char* name;
    bool human;
    // A plain function pointer is enough because the lambdas capture nothing.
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
      {"game-wide figures do not bind the human pace", true, [](BalanceReport& r) { r.laterWinRate = 0; }, nullptr},
      {"first game lost in half the seeds", true, [](BalanceReport& r) { r.firstGamesWon = 5; }, "first game won"},
      {"first games too short or long", true, [](BalanceReport& r) { r.firstGamesInTime = 3; },
       "first games of 60 to 150 s"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so one row's change cannot leak into the next.
    BalanceReport r = Holding(c.human);
    c.change(r);
    const std::vector<std::string> missed = r.Missed();
    const std::string table = r.Table();
    if (!c.missed) {
      // The streamed message is evaluated only when the expectation fails, so front() is never
      // called on an empty vector.
      EXPECT_TRUE(missed.empty()) << c.name << ": " << missed.front();
      EXPECT_NE(table.find("Targets: all hold."), std::string::npos) << c.name;
    } else {
      // Exactly one miss is required, which also guards the missed[0] below; a failure here ends
      // the test without trying the remaining rows.
      ASSERT_EQ(missed.size(), 1u) << c.name;
      EXPECT_EQ(missed[0], c.missed) << c.name;
      // The full stop straight after the label shows that the printed list ends there too.
      EXPECT_NE(table.find("Targets missed: " + std::string(c.missed) + "."), std::string::npos) << c.name << table;
    }
  }
}

// Standard error joins the captured output, so a failed expectation can print the program's
// messages. The shell splits args into words.
test::ShellResult Launch(const std::string& args) {
  return test::RunShell(std::string(SWIPELEGION_BINARY) + " " + args + " 2>&1");
}

// The fast bot over the report's full 200 games; the human pace over twenty,
// whose ten first games are the same as the full report's.
class ShippedBalanceTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ShippedBalanceTest, HoldsEveryTarget) {
#ifndef NDEBUG
  // The skip returns from the test body, so no game is launched when NDEBUG is undefined.
  GTEST_SKIP() << "hundreds of games: for the optimised build";
#endif
  const auto [board, pace] = GetParam();
  // Wrapping pace in a string compares its text; two const char* would compare addresses. The fast
  // pace adds no option and keeps the report's own game count.
  const std::string games = std::string(pace) == "human" ? " --autoplay 20" : "";
  // A fixed seed keeps the verdict from varying between runs.
  test::ShellResult r = Launch(std::string("--balance-report --board ") + board + " --pace " + pace + games + " --seed 1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Targets: all hold."), std::string::npos) << r.out;
}

// The last argument names each case from its pair, such as swipe_fast. The underscore matters:
// test names may hold only letters, digits and underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(BoardsAndPaces, ShippedBalanceTest,
                         ::testing::Values(std::pair{"swipe", "fast"}, std::pair{"swipe", "human"},
                                           std::pair{"link", "fast"}, std::pair{"link", "human"}),
                         [](const auto& info) { return std::string(info.param.first) + "_" + info.param.second; });

}  // namespace
}  // namespace sl
