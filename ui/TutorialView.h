// The first game's tutorial: a mask over the menu with the tutorial's own
// play control and a pointing hand (hand state 1). Its tap starts the first
// game and turns the hand into the swipe hint over the board (state 6): the
// hand swipes across the board again and again under one line saying what a
// swipe does, until the first touch on the board ends the tutorial. A game
// that ends before that takes the hint away with it (the result panels are
// not covered); the next game brings it back.
#pragma once

#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class Animator;
class GameObject;

class TutorialView : public UIBoxBase {
 public:
  static constexpr const char* kHandState = "state";
  static constexpr int kOpeningHintState = 1;
  static constexpr int kStillHintState = 6;

  GameObject* MaskObj = nullptr;
  GameObject* PlayBtn = nullptr;
  Animator* HandAnimator = nullptr;
  // The hand and the line of text under the swipe hint.
  GameObject* HandObj = nullptr;
  GameObject* SwipeHintObj = nullptr;

  ~TutorialView() override;

  // Adds the screen to its object, finds "Mask", "PlayBtn" and "Hand" and
  // binds the play control. The hand's animator comes from
  // assets/ui/anim/TutorialHand.json; each hint's clip moves the hand to the
  // layout's marker object it names ("HandAtPlay", "HandAtBoard"), and the
  // swipe hint's clip glides it to "HandSwipeEnd" and lifts it.
  static bool Wire(GameObject& screen, std::string& error);

  // Listens for the hint's end, shows the mask and the opening hint.
  void ShowBox() override;
  void OnTutorial_Click();
  void OnTutorialEnd();
  void OnStillHintStart();
  // The first touch on the board: the hand stops and the tutorial goes.
  void OnStillHintEnd();
  // A game ended while the hint was up: the hint goes until the next game.
  void OnGameEnd();
  // The countdown of a game: a hint taken away by the last game's end returns.
  void OnCountDown(int nTime);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowHand(bool bShow);
  bool mHintWaiting = false;
};

}  // namespace sl
