#include "app/GameScene.h"

#include <nlohmann/json.hpp>

#include "battle/BattleScene.h"
#include "board/BoardScene.h"
#include "core/GameEntry.h"
#include "model/GameConst.h"
#include "platform/Assets.h"
#include "platform/Scene.h"
#include "ui/UIBoxBase.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

bool ReadSceneData(const std::string& name, nlohmann::json& out, std::string& error) {
  std::string text;
  std::string rel = "scene/" + name + ".json";
  if (!Assets::ReadText(rel, text)) {
    error = "missing scene data " + Assets::Path(rel);
    return false;
  }
  out = nlohmann::json::parse(text, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    error = "scene data " + Assets::Path(rel) + " is not a JSON object";
    return false;
  }
  return true;
}

bool ParseBoxType(const std::string& name, UIBoxType& out) {
  for (int i = 0; i < kUIBoxTypeCount; ++i)
    if (kUIBoxTypeNames[static_cast<size_t>(i)] == name) {
      out = static_cast<UIBoxType>(i);
      return true;
    }
  return false;
}

bool BuildUI(Scene& scene, std::string& error) {
  nlohmann::json data;
  if (!ReadSceneData("UIManager", data, error)) return false;
  GameObject& root = scene.CreateObject("UIRoot");
  auto& manager = root.AddComponent<UIManager>();
  GameObject** fields[kUIBoxTypeCount] = {&manager.UIMainframe, &manager.UIShop,      &manager.UIMessageBox,
                                          &manager.UIToast,     &manager.UIGame,      &manager.UIDim,
                                          &manager.UIMap,       &manager.UIHud,       &manager.UIMapReward,
                                          &manager.UITutorial,  &manager.UIDailySign};
  for (int i = 0; i < kUIBoxTypeCount; ++i) {
    GameObject& screen = root.AddChild(std::string(kUIBoxTypeNames[static_cast<size_t>(i)]));
    screen.AddComponent<UIBoxBase>();
    screen.SetActive(false);
    *fields[i] = &screen;
  }
  auto list = data.find("StartShowUIType");
  if (list == data.end() || !list->is_array()) {
    error = "scene data UIManager lacks the StartShowUIType list";
    return false;
  }
  for (auto& entry : *list) {
    UIBoxType t;
    if (!entry.is_string() || !ParseBoxType(entry.get<std::string>(), t)) {
      error = "scene data UIManager names an unknown screen in StartShowUIType";
      return false;
    }
    manager.StartShowUIType.push_back(t);
  }
  return true;
}

}  // namespace

bool BuildGameScene(Scene& scene, std::string& error) {
  nlohmann::json constants;
  if (!ReadSceneData("GameConst", constants, error)) return false;
  auto& gameConst = scene.CreateObject("GameConst").AddComponent<GameConst>();
  if (!gameConst.LoadFromJson(constants, error)) {
    error = "scene data GameConst: " + error;
    return false;
  }
  if (!BuildUI(scene, error)) return false;
  if (!BuildBattleScene(scene, error)) return false;
  if (!BuildBoardScene(scene, error)) return false;
  scene.CreateObject("GameEntry").AddComponent<GameEntry>();
  return true;
}

}  // namespace sl
