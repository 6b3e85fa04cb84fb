// A screen that a local service provider lays over the game (an ad, the
// leaderboard): built from its layout under the scene's "Canvas" object the
// first time it is needed, rebuilt when the scene changes, hidden until
// shown, and destroyed with its owner.
#pragma once

#include <string>

#include "platform/GameObject.h"

namespace sl {

class OverlayScreen {
 public:
  // `layout`: path of the layout asset, relative to assets/.
  explicit OverlayScreen(std::string layout) : mLayout(std::move(layout)) {}
  ~OverlayScreen();
  OverlayScreen(const OverlayScreen&) = delete;
  OverlayScreen& operator=(const OverlayScreen&) = delete;

  // The screen in the current scene, built (inactive) when missing; nullptr
  // with a reason when there is no "Canvas" or the layout is bad. `built`
  // tells whether it was made by this call.
  GameObject* Get(std::string& error, bool* built = nullptr);
  // The screen if it exists in the current scene, else nullptr.
  GameObject* Existing() const;
  // Whether it exists and is shown.
  bool Shown() const;
  // Destroys the screen (one that could not be wired); the next Get builds it anew.
  void Discard();
  // Brings it to the front of its siblings and shows it.
  static void Show(GameObject& screen);

 private:
  std::string mLayout;
  WeakRef<GameObject> mObject;
};

}  // namespace sl
