// Remembers whether the player is still in the very first game, opens the
// tutorial on a first run and ends the first-game hand hint at the first
// touch on the board.
#pragma once

#include "model/ModelBase.h"

namespace sl {

class TutorialModel : public ModelBase {
 public:
  static constexpr const char* FirstGameKey = "firstgame";

  // Reads the first-game flag (true on a first run, which records it).
  void Initialize() override;

  bool FirstGame() const { return mFirstGame; }

  // Shows the tutorial screen during the first game.
  void CheckTutorial();
  // At the first touch release of the first game: clears the flag and raises OnStillHintEnd.
  void CheckHandHint();

 private:
  // Cleared for good; written without a flush, the next progress change or pause flushes it.
  void ClearFirstGame();

  bool mFirstGame = true;
};

}  // namespace sl
