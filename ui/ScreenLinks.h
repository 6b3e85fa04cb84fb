// What the screens act on: the player's state, the screen manager, the fight,
// the link board and the outside services. The scene's wiring hands one set to
// every screen and cell, so a screen never looks a collaborator up by itself.
#pragma once

namespace sl {

class AdsManager;
class BattleGameManager;
class FirebaseManager;
class GameConst;
class GameObject;
class GooglePlayGameManager;
class LinkGameManager;
class Model;
class PlayerPrefManager;
class RewardAnimationView;
class SpriteManager;
class UIManager;

struct ScreenLinks {
  Model* model = nullptr;
  UIManager* ui = nullptr;
  BattleGameManager* battle = nullptr;
  const GameConst* balance = nullptr;
  LinkGameManager* link = nullptr;  // absent when the scene has no link board
  RewardAnimationView* reward = nullptr;
  SpriteManager* sprites = nullptr;
  AdsManager* ads = nullptr;
  FirebaseManager* analytics = nullptr;
  GooglePlayGameManager* scores = nullptr;
  PlayerPrefManager* prefs = nullptr;
};

// Hands `links` to every screen and cell under `root`; each screen's Linked follows.
void LinkScreens(GameObject& root, const ScreenLinks& links);

}  // namespace sl
