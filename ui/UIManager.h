// Knows the managed screens by id; shows, hides and closes them. Also holds
// the switch that keeps the heads-up shop and map buttons dead in a game.
#pragma once

#include <utility>
#include <vector>

#include "core/UIBoxType.h"
#include "platform/Component.h"

namespace sl {

class GameObject;

class UIManager : public Component {
 public:
  static inline UIManager* instance = nullptr;

  // Scene references of the eleven screens, one per id.
  GameObject* UIMainframe = nullptr;
  GameObject* UIShop = nullptr;
  GameObject* UIMessageBox = nullptr;
  GameObject* UIToast = nullptr;
  GameObject* UIGame = nullptr;
  GameObject* UIDim = nullptr;
  GameObject* UIMap = nullptr;
  GameObject* UIHud = nullptr;
  GameObject* UIMapReward = nullptr;
  GameObject* UITutorial = nullptr;
  GameObject* UIDailySign = nullptr;
  // Screens shown when the manager initialises, in order.
  std::vector<UIBoxType> StartShowUIType;
  bool HudClickedEnable = true;

  ~UIManager() override {
    if (instance == this) instance = nullptr;
  }

  // Registers the screens and shows the start list.
  void Initialize();
  void ShowBox(UIBoxType type);
  void HideBox(UIBoxType type);
  bool IsUIActive(UIBoxType type) const;
  // Hides every screen but the heads-up bar, in registration order.
  void CloseAll();

 protected:
  void Awake() override { instance = this; }

 private:
  GameObject* Lookup(UIBoxType type) const;
  // Registration order is the order CloseAll hides in.
  std::vector<std::pair<UIBoxType, GameObject*>> mUIDict;
};

}  // namespace sl
