// Remembers whether the player is still in the very first game, and in the
// first game on the link board; opens the tutorial on a first run (and its
// chain hint in the first link game) and ends the hand hint at the first
// touch on the board.
#pragma once

#include "model/ModelBase.h"

namespace sl {

class TutorialModel : public ModelBase {
 public:
  static constexpr const char* FirstGameKey = "firstgame";
  static constexpr const char* FirstLinkGameKey = "firstlinkgame";

  // Reads the first-game flag (true on a first run, which records it).
  void Initialize() override;

  bool FirstGame() const { return mFirstGame; }
  // No chain has been made on the link board yet.
  bool FirstLinkGame() const { return mFirstLinkGame; }

  // Shows the tutorial screen during the first game.
  void CheckTutorial();
  // At the first touch release of the first game: clears the flag and raises OnStillHintEnd.
  void CheckHandHint();
  // A game on the link board started: until its first touch the tutorial screen shows how to chain.
  void CheckLinkTutorial();
  // At a touch release on the link board: ends the hint of the first game and
  // of the first link game, raising OnStillHintEnd once.
  void CheckLinkHint();

 private:
  // Cleared for good; written without a flush, the next progress change or pause flushes it.
  void ClearFirstGame();

  bool mFirstGame = true;
  bool mFirstLinkGame = true;
};

}  // namespace sl
