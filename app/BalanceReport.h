// Figures of the game's balance over a series of bot games: how often the
// first games and the later ones are won, how long games and fights last.
#pragma once

#include <string>
#include <vector>

#include "app/AutoPlayer.h"

namespace sl {

struct BalanceReport {
  std::string board = "swipe";  // which board the games were played on
  bool humanPace = false;       // the bot played at a person's pace
  int games = 0;
  int series = 1;               // each from an empty data folder
  double firstFiveWinRate = 0;  // share of the first five games won
  double laterWinRate = 0;      // share of the games after them won
  int roundsMin = 0, roundsMedian = 0, roundsMax = 0;
  double roundsInRange = 0;     // share of games of 3 to 12 rounds
  double fightMedian = 0;       // seconds
  double fightsInRange = 0;     // share of fights of 2 to 15 s
  int unfinished = 0;
  // A series' first game: a newcomer's first impression.
  int firstGames = 0, firstGamesWon = 0;
  double firstSecondsMin = 0, firstSecondsMedian = 0, firstSecondsMax = 0;
  int firstGamesInTime = 0;     // of 60 to 150 s
  int laterGames = 0;           // games after a series' first five
  // Games against the ghost: from the sixth on, a replay of one of the player's own games.
  int ghostGames = 0, ghostGamesWon = 0;
  double ghostSecondsMin = 0, ghostSecondsMedian = 0, ghostSecondsMax = 0;
  int ghostGamesInTime = 0;     // of at most 180 s

  static BalanceReport From(const std::vector<AutoPlayer::GameResult>& results);
  // The targets these figures miss, named as in the table; empty when all hold.
  // "Most" is more than half.
  std::vector<std::string> Missed() const;
  // A Markdown table of the figures against their targets, then a line that says
  // whether they hold. The fast bot is held to the game-wide targets, the human
  // pace to the first game's, the later games' win share and the ghost games'
  // length (these two only when such games were played).
  std::string Table() const;
};

}  // namespace sl
