/*
 * Maps screen ids to scene objects and forwards show and hide calls to the screen component found
 * on each.
 */
#include "ui/UIManager.h"

#include "platform/GameObject.h"
#include "ui/UIBoxBase.h"

namespace sl {

void UIManager::Initialize() {
  mUIDict.clear();
  // The order must match the enum, since the index becomes the id: entry 7 is the heads-up bar and
  // Hud is 7.
  GameObject* screens[kUIBoxTypeCount] = {UIMainframe, UIShop, UIMessageBox, UIToast, UIGame,       UIDim,
                                          UIMap,       UIHud,  UIMapReward,  UITutorial, UIDailySign};
  for (int i = 0; i < kUIBoxTypeCount; ++i) mUIDict.emplace_back(static_cast<UIBoxType>(i), screens[i]);
  for (UIBoxType t : StartShowUIType) ShowBox(t);
}

GameObject* UIManager::Lookup(UIBoxType type) const {
  for (auto& [t, obj] : mUIDict)
    if (t == type) return obj;
  return nullptr;
}

// An unset screen, or an object without a screen component, is passed over silently.
void UIManager::ShowBox(UIBoxType type) {
  GameObject* obj = Lookup(type);
  if (!obj) return;
  if (auto* box = obj->GetComponent<UIBoxBase>()) box->ShowBox();
}

void UIManager::HideBox(UIBoxType type) {
  GameObject* obj = Lookup(type);
  if (!obj) return;
  if (auto* box = obj->GetComponent<UIBoxBase>()) box->HideBox();
}

bool UIManager::IsUIActive(UIBoxType type) const {
  GameObject* obj = Lookup(type);
  return obj && obj->activeInHierarchy();
}

void UIManager::CloseAll() {
  // Calls hide on screens that are already hidden too, so their overrides must cope with that.
  for (auto& [t, obj] : mUIDict)
    if (t != UIBoxType::Hud) HideBox(t);
}

}  // namespace sl
