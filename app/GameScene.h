// Builds the game scene: the scene singletons, the entry component and the
// screens, with their inspector values read from the scene data under
// assets/scene/. Declarative wiring only; behaviour lives in the components.
#pragma once

#include <string>

namespace sl {

class BattleGameManager;
class Game2048Manager;
class GameConst;
class LinkGameManager;
class Model;
class Scene;
class UIManager;

// The parts of a built game scene that its drivers (the bot, the script
// runner, the front ends) act on; a part the scene lacks is null.
struct GameParts {
  Model* model = nullptr;
  UIManager* ui = nullptr;
  BattleGameManager* battle = nullptr;
  Game2048Manager* swipe = nullptr;
  LinkGameManager* link = nullptr;
  GameConst* balance = nullptr;
};

// The parts of `scene`, found by their objects' names.
GameParts FindGameParts(Scene& scene);

// Fills `scene` with the game's objects; false with a reason when the scene
// data cannot be read.
bool BuildGameScene(Scene& scene, std::string& error);

// Hands the boards built into `scene` (the swipe board first, then the link
// board) to its battle, the stored board choice picking each game's board:
// the link board when chosen and present, else the swipe board. Does nothing
// without a battle. Scenes built piece by piece (the tests) call it too.
void HandBoardsToBattle(Scene& scene);

// Hands every screen the game's state, the screen manager, the fight and the
// services it acts on. Does nothing without the screens.
void HandCollaboratorsToScreens(Scene& scene);

}  // namespace sl
