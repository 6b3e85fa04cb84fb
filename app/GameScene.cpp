/*
 * Assembles the game scene from its balance data and the UI, battle and board builders, then
 * connects the results by looking objects up by name. BuildGameScene runs the builders in a fixed
 * order and stops at the first that fails, leaving what was built so far in the scene. The two
 * hand-over functions must run after the builders, since they can only pass on objects that
 * already exist. The object names used here have to match those the builders give.
 */
#include "app/GameScene.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameEntry.h"
#include "battle/BattleGameManager.h"
#include "battle/BattleScene.h"
#include "board/BoardScene.h"
#include "board/Game2048Manager.h"
#include "core/PlayerPrefManager.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBoardScene.h"
#include "linkboard/LinkGameManager.h"
#include "model/GameConst.h"
#include "model/Model.h"
#include "platform/Assets.h"
#include "platform/Scene.h"
#include "platform/SpriteManager.h"
#include "services/AdsManager.h"
#include "services/FirebaseManager.h"
#include "services/GooglePlayGameManager.h"
#include "ui/RewardAnimationView.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {
namespace {

bool ReadSceneData(const std::string& name, nlohmann::json& out, std::string& error) {
  return Assets::ReadJson("scene/" + name + ".json", out, error);
}

template <class T>
T* ComponentAt(Scene& scene, const char* path) {
  // Null both when the object is missing and when it lacks the component, so callers need a single
  // check.
  GameObject* object = scene.Find(path);
  return object ? object->GetComponent<T>() : nullptr;
}

}  // namespace

GameParts FindGameParts(Scene& scene) {
  GameParts parts;
  parts.model = &Model::Instance();
  GameObject* canvas = scene.Find("Canvas");
  // The UIManager is searched for below the canvas; the other components must sit on the named
  // object itself.
  parts.ui = canvas ? canvas->GetComponentInChildren<UIManager>() : nullptr;
  parts.battle = ComponentAt<BattleGameManager>(scene, "BattleGameManager");
  parts.swipe = ComponentAt<Game2048Manager>(scene, "Board");
  parts.link = ComponentAt<LinkGameManager>(scene, "LinkBoard");
  parts.balance = ComponentAt<GameConst>(scene, "GameConst");
  return parts;
}

void HandCollaboratorsToScreens(Scene& scene) {
  const GameParts parts = FindGameParts(scene);
  if (!parts.ui) return;
  GameObject* root = &parts.ui->gameObject();
  ScreenLinks links;
  links.model = parts.model;
  links.ui = parts.ui;
  links.battle = parts.battle;
  links.balance = parts.balance;
  links.link = parts.link;
  links.reward = root->GetComponentInChildren<RewardAnimationView>();
  links.sprites = &SpriteManager::Instance();
  links.ads = &AdsManager::Instance();
  links.analytics = &FirebaseManager::Instance();
  links.scores = &GooglePlayGameManager::Instance();
  links.prefs = &PlayerPrefManager::Instance();
  LinkScreens(*root, links);
}

void HandBoardsToBattle(Scene& scene) {
  auto* battle = ComponentAt<BattleGameManager>(scene, "BattleGameManager");
  if (!battle) return;
  BoardPort* swipe = ComponentAt<Game2048Manager>(scene, "Board");
  BoardPort* link = ComponentAt<LinkGameManager>(scene, "LinkBoard");
  std::vector<BoardPort*> boards;
  for (BoardPort* board : {swipe, link})
    if (board) boards.push_back(board);
  // The battle calls this function at every StartGame, so a changed board choice counts from the
  // next game on. It holds raw pointers, so both boards must outlive its last call.
  battle->SetBoards(std::move(boards), [swipe, link]() { return BoardChoice::IsLink() && link ? link : swipe; });
}

bool BuildGameScene(Scene& scene, std::string& error) {
  nlohmann::json constants;
  if (!ReadSceneData("GameConst", constants, error)) return false;
  auto& gameConst = scene.CreateObject("GameConst").AddComponent<GameConst>();
  if (!gameConst.LoadFromJson(constants, error)) {
    // Names the data file, because the loader's own reason does not have to.
    error = "scene data GameConst: " + error;
    return false;
  }
  gameConst.UseBoardBalance(BoardChoice::IsLink());
  if (!BuildUIScene(scene, SpriteManager::Instance(), error)) return false;
  if (!BuildBattleScene(scene, error)) return false;
  if (!BuildBoardScene(scene, error)) return false;
  if (!BuildLinkBoardScene(scene, error)) return false;
  HandBoardsToBattle(scene);
  HandCollaboratorsToScreens(scene);
  // Added last, when the boards and collaborators are already handed over.
  scene.CreateObject("GameEntry").AddComponent<GameEntry>();
  return true;
}

}  // namespace sl
