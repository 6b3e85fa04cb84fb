/*
 * Assembles the whole scene in a fixed order: the constants first, then the UI, the battle and
 * both boards, and the entry component last. The first step that fails ends the build with its
 * reason in `error`, and objects created before it stay in the scene.
 */
#include "app/GameScene.h"

#include <nlohmann/json.hpp>

#include "battle/BattleScene.h"
#include "board/BoardScene.h"
#include "core/GameEntry.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBoardScene.h"
#include "model/GameConst.h"
#include "platform/Assets.h"
#include "platform/Scene.h"
#include "ui/UIScene.h"

namespace sl {
namespace {

bool ReadSceneData(const std::string& name, nlohmann::json& out, std::string& error) {
  return Assets::ReadJson("scene/" + name + ".json", out, error);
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
  // Adjusts the constants just loaded, before the builders below run.
  gameConst.UseBoardBalance(BoardChoice::IsLink());
  if (!BuildUIScene(scene, error)) return false;
  if (!BuildBattleScene(scene, error)) return false;
  if (!BuildBoardScene(scene, error)) return false;
  if (!BuildLinkBoardScene(scene, error)) return false;
  // Added last, so no entry component exists after a failed build.
  scene.CreateObject("GameEntry").AddComponent<GameEntry>();
  return true;
}

}  // namespace sl
