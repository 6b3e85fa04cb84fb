#include "app/BalanceReport.h"

#include <algorithm>
#include <cstdio>

namespace sl {
namespace {
template <class T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Share(int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 0.0; }
}  // namespace

BalanceReport BalanceReport::From(const std::vector<AutoPlayer::GameResult>& results) {
  BalanceReport r;
  r.games = static_cast<int>(results.size());
  int firstWon = 0, firstCount = 0, laterWon = 0, laterCount = 0, roundsOk = 0, fightsOk = 0;
  std::vector<int> rounds;
  std::vector<float> fights;
  for (const auto& g : results) {
    if (!g.finished) ++r.unfinished;
    if (g.number <= 5) {
      ++firstCount;
      firstWon += g.won;
    } else {
      ++laterCount;
      laterWon += g.won;
    }
    rounds.push_back(g.rounds);
    if (g.rounds >= 3 && g.rounds <= 12) ++roundsOk;
    for (float f : g.fightSeconds) {
      fights.push_back(f);
      if (f >= 2.0f && f <= 15.0f) ++fightsOk;
    }
  }
  r.firstFiveWinRate = Share(firstWon, firstCount);
  r.laterWinRate = Share(laterWon, laterCount);
  if (!rounds.empty()) {
    r.roundsMin = *std::min_element(rounds.begin(), rounds.end());
    r.roundsMax = *std::max_element(rounds.begin(), rounds.end());
    r.roundsMedian = Median(rounds);
  }
  r.roundsInRange = Share(roundsOk, r.games);
  r.fightMedian = Median(fights);
  r.fightsInRange = Share(fightsOk, static_cast<int>(fights.size()));
  return r;
}

std::string BalanceReport::Table() const {
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "| figure (%d games in %d series, each from an empty data folder) | measured | target |\n"
                "|---|---|---|\n"
                "| first five games won | %.0f %% | at least 70 %% |\n"
                "| later games won | %.0f %% | 30 %% to 70 %% |\n"
                "| rounds per game (min / median / max) | %d / %d / %d | usually 3 to 12 |\n"
                "| games of 3 to 12 rounds | %.0f %% | most |\n"
                "| fight length, median | %.1f s | 2 to 15 s |\n"
                "| fights of 2 to 15 s | %.0f %% | most |\n"
                "| games given up at the time limit | %d | 0 |\n",
                games, series, firstFiveWinRate * 100, laterWinRate * 100, roundsMin, roundsMedian, roundsMax,
                roundsInRange * 100, fightMedian, fightsInRange * 100, unfinished);
  return buf;
}

}  // namespace sl
