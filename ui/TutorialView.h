// The first game's tutorial: a mask over the menu with the tutorial's own
// play control and a pointing hand (hand state 1). Its tap starts the first
// game and turns the hand into the swipe hint over the board (state 6): the
// hand swipes across the board again and again under one line saying what a
// swipe does, until the first touch on the board ends the tutorial. A game
// that ends before that takes the hint away with it (the result panels are
// not covered); the next game brings it back. On the link board the hint is
// a hand that drags a chain through the tiles, with its own line; it also
// comes in the first game played on the link board, without the mask.
// While the mask waits and the game has online services, a "Restore a saved
// game" button under the play control opens the code entry, so a player
// coming from another device takes their game over before playing.
#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"
#include "ui/UIBoxBase.h"

namespace sl {

class Animator;
class GameObject;

class TutorialView : public UIBoxBase {
 public:
  static constexpr const char* kHandState = "state";
  static constexpr int kOpeningHintState = 1;
  static constexpr int kStillHintState = 6;
  static constexpr int kLinkHintState = 7;
  // Where the hand's fingertip is, from the middle of the hand, in canvas units.
  static constexpr Vector2 kFingerTip{-14, 58};

  GameObject* MaskObj = nullptr;
  GameObject* PlayBtn = nullptr;
  Animator* HandAnimator = nullptr;
  // The hand and the line of text under the swipe hint.
  GameObject* HandObj = nullptr;
  GameObject* SwipeHintObj = nullptr;
  // The line under the link board's chain hint.
  GameObject* LinkHintObj = nullptr;
  // The restore button under the play control.
  GameObject* RestoreBtn = nullptr;

  ~TutorialView() override;

  // Adds the screen to its object, finds "Mask", "PlayBtn" and "Hand" and
  // binds the play control and "BtnRestore" (the code entry is the screen
  // "CodeEntry" beside it). The hand's animator comes from
  // assets/ui/anim/TutorialHand.json; each hint's clip moves the hand to the
  // layout's marker object it names ("HandAtPlay", "HandAtBoard"), and the
  // swipe hint's clip glides it to "HandSwipeEnd" and lifts it; the chain
  // hint's glides from "HandAtLink" by "HandLinkTurn" to "HandLinkEnd",
  // markers that each loop moves onto a chain of equal tiles of the board.
  static bool Wire(GameObject& screen, std::string& error);

  // Listens for the hint's end; in the first game shows the mask and the
  // opening hint, in the first link game the chain hint at once.
  void ShowBox() override;
  void OnTutorial_Click();
  void OnBtnRestore_Clicked();
  void OnTutorialEnd();
  // The hint of the board the game is played on; none once the board's first game is over.
  void OnStillHintStart();
  // The first touch on the board: the hand stops and the tutorial goes.
  void OnStillHintEnd();
  // Moves the chain hint's markers so the fingertip drags through a chain of
  // equal tiles on the link board; leaves them where they are without one.
  void AimLinkHint();
  // Up to three cells of equal tiles in a row of touching cells, first found
  // from the bottom-left; two when no three touch; empty when no two do.
  std::vector<Vector2Int> FindHintChain() const;
  // A game ended while the hint was up: the hint goes until the next game.
  void OnGameEnd();
  // The countdown of a game: a hint taken away by the last game's end returns.
  void OnCountDown(int nTime);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowHand(bool bShow);
  // kStillHintState, kLinkHintState, or 0 when this game's board needs no hint.
  int HintState() const;
  bool mHintWaiting = false;
  GameObject* CodeEntryScreen = nullptr;
};

}  // namespace sl
