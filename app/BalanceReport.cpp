/*
 * Turns a list of bot games into balance figures, judges them against targets and prints both as a
 * table. From() sorts each game into overlapping groups by its number within a series, then
 * derives shares, extremes and medians. Missed() picks its set of targets by humanPace, and
 * Table() calls it for the closing line. From() leaves board, series and humanPace at their
 * defaults, so a caller sets them before asking for Missed() or Table().
 */
#include "app/BalanceReport.h"

#include <algorithm>
#include <cstdio>

namespace sl {
namespace {
// Takes its own copy because sorting reorders it. With an even count the upper middle value is
// taken, not an average: 3, 4, 6, 9 gives index 2, so 6. An empty list gives zero.
template <class T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
// An empty group yields 0 instead of a division by zero, so 0 can mean either no successes or no
// games.
double Share(int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 0.0; }
constexpr float kFirstGameMinSeconds = 60, kFirstGameMaxSeconds = 150;
// A ghost game should be a short duel, not a siege.
constexpr float kGhostGameMaxSeconds = 180;
}  // namespace

BalanceReport BalanceReport::From(const std::vector<AutoPlayer::GameResult>& results) {
  BalanceReport r;
  r.games = static_cast<int>(results.size());
  int firstWon = 0, firstCount = 0, laterWon = 0, laterCount = 0, roundsOk = 0, fightsOk = 0;
  std::vector<int> rounds;
  std::vector<float> fights, firstSeconds, ghostSeconds;
  for (const auto& g : results) {
    if (!g.finished) ++r.unfinished;
    // Numbers restart at 1 in each series, so merged series each add their first five here: ten
    // series of 20 games give 50 first games and 150 later ones.
    if (g.number <= 5) {
      ++firstCount;
      firstWon += g.won;
    } else {
      ++laterCount;
      laterWon += g.won;
    }
    if (g.number == 1) {
      ++r.firstGames;
      r.firstGamesWon += g.won;
      firstSeconds.push_back(g.seconds);
      if (g.seconds >= kFirstGameMinSeconds && g.seconds <= kFirstGameMaxSeconds) ++r.firstGamesInTime;
    }
    // The ghost replays from the sixth game on; before that an armed ghost still spawns at random.
    if (g.ghostArmed && g.number > 5) {
      ++r.ghostGames;
      r.ghostGamesWon += g.won;
      ghostSeconds.push_back(g.seconds);
      if (g.seconds <= kGhostGameMaxSeconds) ++r.ghostGamesInTime;
    }
    rounds.push_back(g.rounds);
    if (g.rounds >= 3 && g.rounds <= 12) ++roundsOk;
    // Fights are pooled over all games, so a game with eight fights weighs eight times as much as
    // a game with one.
    for (float f : g.fightSeconds) {
      fights.push_back(f);
      if (f >= 2.0f && f <= 15.0f) ++fightsOk;
    }
  }
  r.laterGames = laterCount;
  // The extremes are read through iterators that would point past the end of an empty list, hence
  // the guard; without ghost games the figures stay 0.
  if (!ghostSeconds.empty()) {
    r.ghostSecondsMin = *std::min_element(ghostSeconds.begin(), ghostSeconds.end());
    r.ghostSecondsMax = *std::max_element(ghostSeconds.begin(), ghostSeconds.end());
    r.ghostSecondsMedian = Median(ghostSeconds);
  }
  r.firstFiveWinRate = Share(firstWon, firstCount);
  r.laterWinRate = Share(laterWon, laterCount);
  if (!rounds.empty()) {
    r.roundsMin = *std::min_element(rounds.begin(), rounds.end());
    r.roundsMax = *std::max_element(rounds.begin(), rounds.end());
    r.roundsMedian = Median(rounds);
  }
  if (!firstSeconds.empty()) {
    r.firstSecondsMin = *std::min_element(firstSeconds.begin(), firstSeconds.end());
    r.firstSecondsMax = *std::max_element(firstSeconds.begin(), firstSeconds.end());
    r.firstSecondsMedian = Median(firstSeconds);
  }
  r.roundsInRange = Share(roundsOk, r.games);
  r.fightMedian = Median(fights);
  r.fightsInRange = Share(fightsOk, static_cast<int>(fights.size()));
  return r;
}

std::vector<std::string> BalanceReport::Missed() const {
  std::vector<std::string> missed;
  // Strictly more than half: a share of exactly 0.5 misses.
  auto most = [](double share) { return share > 0.5; };
  auto need = [&](bool holds, const char* what) {
    if (!holds) missed.emplace_back(what);
  };
  if (humanPace) {
    // The same strict majority in whole numbers: 6 of 10 gives 12 > 10 and holds, 5 of 10 gives 10
    // > 10 and misses.
    need(firstGamesWon * 2 > firstGames, "first game won");
    need(firstGamesInTime * 2 > firstGames, "first games of 60 to 150 s");
    // Without the guard a short run with no such games would have a share of 0 and miss the lower
    // bound.
    if (laterGames > 0) need(laterWinRate >= 0.35 && laterWinRate <= 0.6, "later games won");
    if (ghostGames > 0) need(most(Share(ghostGamesInTime, ghostGames)), "ghost games of at most 180 s");
  } else {
    need(firstFiveWinRate >= 0.7, "first five games won");
    need(laterWinRate >= 0.3 && laterWinRate <= 0.7, "later games won");
    need(most(roundsInRange), "games of 3 to 12 rounds");
    need(fightMedian >= 2.0 && fightMedian <= 15.0, "fight length, median");
    need(most(fightsInRange), "fights of 2 to 15 s");
  }
  need(unfinished == 0, "games given up at the time limit");
  return missed;
}

std::string BalanceReport::Table() const {
  // Each row's target, for the fast bot and for the human pace.
  const bool h = humanPace;
  char buf[3072];
  // The arguments must keep the order of the rows above them. Shares are rounded for display only:
  // 0.696 prints as 70 % while Missed() compares the exact value with 0.7 and reports a miss.
  std::snprintf(buf, sizeof buf,
                "%s board, %s (%d games in %d series, each from an empty data folder):\n\n"
                "| figure | measured | target |\n"
                "|---|---|---|\n"
                "| first five games won | %.0f %% | %s |\n"
                "| later games won | %.0f %% | %s |\n"
                "| rounds per game (min / median / max) | %d / %d / %d | %s |\n"
                "| games of 3 to 12 rounds | %.0f %% | %s |\n"
                "| fight length, median | %.1f s | %s |\n"
                "| fights of 2 to 15 s | %.0f %% | %s |\n"
                "| first game won | %d of %d | %s |\n"
                "| first game length (min / median / max) | %.0f / %.0f / %.0f s | %s |\n"
                "| first games of 60 to 150 s | %d of %d | %s |\n"
                "| ghost games won | %d of %d | - |\n"
                "| ghost game length (min / median / max) | %.0f / %.0f / %.0f s | - |\n"
                "| ghost games of at most 180 s | %d of %d | %s |\n"
                "| games given up at the time limit | %d | 0 |\n",
                board == "link" ? "Link" : "Swipe", h ? "human pace" : "fast bot", games, series,
                firstFiveWinRate * 100, h ? "-" : "at least 70 %", laterWinRate * 100, h ? "35 % to 60 %" : "30 % to 70 %",
                roundsMin, roundsMedian, roundsMax, h ? "-" : "usually 3 to 12", roundsInRange * 100, h ? "-" : "most",
                fightMedian, h ? "-" : "2 to 15 s", fightsInRange * 100, h ? "-" : "most", firstGamesWon, firstGames,
                h ? "most" : "-", firstSecondsMin, firstSecondsMedian, firstSecondsMax, h ? "60 to 150 s" : "-",
                firstGamesInTime, firstGames, h ? "most" : "-", ghostGamesWon, ghostGames, ghostSecondsMin,
                ghostSecondsMedian, ghostSecondsMax, ghostGamesInTime, ghostGames, h ? "most" : "-", unfinished);
  std::string table = buf;
  const std::vector<std::string> missed = Missed();
  if (missed.empty()) return table + "\nTargets: all hold.\n";
  table += "\nTargets missed:";
  // Joins the names with semicolons, as in "Targets missed: first game won; later games won."
  for (size_t i = 0; i < missed.size(); ++i) table += (i ? "; " : " ") + missed[i];
  return table + ".\n";
}

}  // namespace sl
