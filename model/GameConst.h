// The game's balance: the numbers that turn a soldier's level into its
// size, speed, hit points and attack, the player level into base hit points
// and round time, the games played into the enemy's strength, and wins and
// losses into prizes; plus tile colours, map shadow colours and map names.
// A scene singleton whose values are scene data, read from
// assets/scene/GameConst.json by LoadFromJson.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/CharactorAttribute.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class GameConst : public Component {
 public:
  static inline GameConst* Instance = nullptr;

  // Highest tile (and so soldier) level of either board: 2^30 is the largest
  // tile a 32-bit number shows. Two tiles at this level do not merge.
  static constexpr int kMaxLevel = 30;
  // Longest round countdown the balance may set, in seconds.
  static constexpr int kMaxRoundTimeLimit = 999;

  ~GameConst() override;

  // Soldier scale, speed, hit points and attack: value at level 0, cap, growth per level.
  float CharMinScale = 0, CharMaxScale = 0, CharLevelScale = 0;
  float CharMinSpeed = 0, CharMaxSpeed = 0, CharLevelSpeed = 0;
  // Speed a soldier takes when its side wins the round.
  float CharWinSpeed = 0;
  int CharMinHp = 0, CharMaxHp = 0, CharLevelHp = 0;
  int CharMinAttack = 0, CharMaxAttack = 0, CharLevelAttack = 0;
  // Base hit points: base, cap, growth per player level.
  int PlayerMinHp = 0, PlayerMaxHp = 0, PlayerLevelHp = 0;
  // Enemy base hit points during the first five games.
  int EnemyMinHp = 0;
  // Round countdown in seconds: at level 1, cap, growth per level.
  int MinRoundTime = 0, MaxRoundTime = 0, UpgradeRoundTime = 0;
  // Prize centre for a win, upper bound (excluded) for a loss.
  int WinTrophy = 0, FailTrophy = 0;
  int WinCoin = 0, FailCoin = 0;
  // Wins after which the next game replays the ghost opponent.
  int WinHardCount = 0;
  // Most replayed enemy spawns per countdown tick.
  int MaxEnemySpawnPerSecond = 0;
  // Squared distance within which a soldier attacks its target.
  float AttackSqrDistance = 0;
  // Tile colour per tile number, from number 1 on.
  std::vector<Color> BlockColor;
  // Enemy spawn chance (against 1 ... 99) per number of games played.
  std::vector<int> EnemySpawnProbility;
  // Soldier shadow colour per map; its length bounds the selectable map index.
  std::vector<Color> MapShadowColor;

  // Display names of maps 0 ... 7.
  static inline const std::array<std::string, 8> MapNames = {"Beach", "Desert", "Camping", "Lawn",
                                                              "West",  "Skii",   "Maple",   "Farm"};

  // Attributes of a soldier of level nLevel; each grows until its own cap.
  CharactorAttribute GetCharAttrbute(int nLevel);
  int GetPlayerHp(int nPlayerLevel) const;
  // Seconds of a round at this player level.
  int GetPlayerRoundTime(int nPlayerLevel) const;
  // Colour of a tile of number nNumber (showing 2^nNumber).
  Color GetColor(int nNumber) const;
  // Enemy base hit points: fixed growth in the first five games, then at least the player's.
  int GetEnemyHp(int nPlayCount, int nPlayerLevel) const;
  // Chance that an enemy spawns this tick, never below 30.
  int GetEnemySpawnProbility(int nPlayCount, int nRound) const;
  Color GetMapShadowColor(int nMapIndex) const;
  int GetPrizeTrophyCount(bool bWin) const;
  int GetPrizeCoinCount(bool bWin) const;

  // Takes every scene value from `data`. On a missing field, a value of the
  // wrong kind, an unknown field or data the formulas cannot work with,
  // nothing is changed, `error` says what is wrong and the result is false.
  // A "LinkBoard" object in `data` holds the link board's own values of any of
  // the numbers, which UseBoardBalance puts in place of the common ones.
  bool LoadFromJson(const nlohmann::json& data, std::string& error);
  // Switches to the link board's values or back to the common ones.
  void UseBoardBalance(bool bLink);
  bool LinkBalance() const { return mLinkBalance; }

 protected:
  void Awake() override { Instance = this; }

 private:
  // Takes every field from a complete object, as LoadFromJson describes.
  bool Read(const nlohmann::json& data, std::string& error);

  std::string mBalance[2];  // the values of the swipe board (common) and of the link board, as JSON
  bool mLinkBalance = false;
  // Scratch record that GetCharAttrbute fills.
  CharactorAttribute mAttr{1.0f, 1.0f, 1, 2};
};

}  // namespace sl
