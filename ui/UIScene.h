// Builds the game's UI into the scene: the root surface "Canvas", its
// full-screen panel "UIRoot" fitted to the safe area and carrying the screen
// manager, and under it every screen, built from its layout file
// assets/ui/<Name>.json in the drawing order of assets/ui/Screens.json
// (later screens draw over earlier ones). Each screen is then wired by its
// class (widgets found by path, buttons bound), registered in the screen
// manager with the start list of assets/scene/UIManager.json, and hidden;
// only the reward animation stays active from launch, as it listens from
// its start on.
//
// Also the small lookups every screen's Wire uses to find its widgets.
#pragma once

#include <string>
#include <string_view>

#include "platform/Button.h"
#include "platform/GameObject.h"

namespace sl {

class Scene;
class SpriteManager;

// Builds the UI; false with a reason (naming the file and the object) when
// a layout or the screen data is missing or unusable.
// The sprite atlases are loaded into `sprites` first, as the layouts name them.
bool BuildUIScene(Scene& scene, SpriteManager& sprites, std::string& error);

// The object at `path` under `screen`; nullptr and a reason
// ("Hud/BtnShop: missing") when there is none.
GameObject* FindScreenObject(GameObject& screen, std::string_view path, std::string& error);

// The component T on the object at `path` under `screen` (an empty path is
// the screen itself); nullptr and a reason when the object or the
// component is missing.
template <class T>
T* FindScreenWidget(GameObject& screen, std::string_view path, std::string& error, const char* kind) {
  GameObject* obj = path.empty() ? &screen : FindScreenObject(screen, path, error);
  if (!obj) return nullptr;
  T* widget = obj->GetComponent<T>();
  if (!widget) error = obj->path() + ": has no " + kind;
  return widget;
}

// Binds `handler` of `view` to the button at `path` under `screen`; false
// and a reason when there is no button there.
template <class T>
bool BindScreenButton(GameObject& screen, std::string_view path, T& view, void (T::*handler)(), std::string& error) {
  Button* button = FindScreenWidget<Button>(screen, path, error, "button");
  if (!button) return false;
  button->onClick.Add(&view, handler);
  return true;
}

}  // namespace sl
