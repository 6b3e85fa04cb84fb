// Which board the player's games are played on: the swipe board (the
// default) or the link board. Chosen on the settings screen, kept in the
// preference store, and read by the battle when a game starts, so a change
// counts from the next game on.
#pragma once

#include <string>

namespace sl {

class BoardChoice {
 public:
  static constexpr const char* BoardTypeKey = "BoardType";
  // The stored values, also the labels of the settings screen's two buttons.
  static constexpr const char* kSwipe = "Swipe";
  static constexpr const char* kLink = "Link";

  // The stored choice is the link board; anything but "Link" reads as the swipe board.
  static bool IsLink();
  // Stores the choice, flushes the store and applies the board's balance values.
  static void SetLink(bool bLink);
  // Puts the chosen board's balance values in place (the link board has some of its own).
  static void ApplyBalance();
  // "Swipe" or "Link", as IsLink reads it.
  static std::string BoardType();
};

}  // namespace sl
