// Runs the battle: a game of timed rounds between the player's soldiers and
// the enemy's. While a round's countdown runs the player merges on the
// board, each merge that qualifies spawns a player soldier, and every
// one-second tick may spawn an enemy, at random or replayed from a recorded
// game of the player (the ghost). When the countdown is over and the board
// is at rest the soldiers fight; when nobody is left the next round starts,
// unless the board is jammed. The enemy base falling wins the game, the
// player's base falling loses it; the manager announces both by events and
// pays nothing itself.
//
// Owns the soldier pools (one per template), the live soldier tables, the
// two bases, the battle maps and the ghost record. Scene singleton. It knows
// the boards only through their BoardPort, handed in by the scene builder.
//
// Calls nest on purpose: a hit can kill its target, end the round, test the
// board and end the game (clearing every soldier, the attacker included)
// before the attacker's step returns. Every walk over a live table that can
// reach such a call walks a copy.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/BoardPort.h"
#include "battle/Charactor.h"
#include "core/CampType.h"
#include "core/Pooling.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sl {

class Building;
class FakePlayer;
class RoundSpawnData;
class SpawnSeris;

class BattleGameManager : public Component {
 public:
  static inline BattleGameManager* Instance = nullptr;
  static constexpr int kMapCount = 8;
  static constexpr int kFirstPlayerId = 1001;
  static constexpr int kFirstEnemyId = 2001;
  // Frame time that falls this short of a whole second still makes a tick,
  // so 60 frames of 1/60 s are one second despite rounding.
  static constexpr float kTickTolerance = 1e-5f;

  // Live soldiers of one side, keyed by soldier id, in the order they were added.
  using LiveTable = std::vector<std::pair<int32_t, Charactor*>>;

  BattleGameManager();
  ~BattleGameManager() override;

  // Set by the scene.
  // Parent of the player soldiers; its world z is the line past which an enemy hits the player base.
  GameObject* PlayerContainer = nullptr;
  // Parent of the enemy soldiers; its world z is the line past which a player soldier hits the enemy base.
  GameObject* EnemyContainer = nullptr;
  // Parent of the built battle maps.
  GameObject* MapContainer = nullptr;
  // Soldier templates, one per look.
  std::vector<Template> EnemyPrefabList;
  std::vector<Template> PlayerPrefabList;
  // Battle map templates by map index.
  std::vector<Template> MapPrefabList;
  // The bases' health bar objects (each carries a PlayerHp bar).
  GameObject* PlayerHp = nullptr;
  GameObject* EnemyHp = nullptr;
  // Merge level from which a merge always spawns a soldier.
  int SpawnStandard = 4;
  // Spawn points as local positions inside a side's container; both sides use the list.
  std::vector<Vector3> SpawnPosition;

  // Raised as a game starts whose enemy replays one of the player's recorded games.
  static inline Event<> GhostGameStart;

  // Number of the current round, from 1.
  int Round = 0;
  // True while no game runs or while paused.
  bool GamePause = true;
  // The bases, made by Initialize.
  std::unique_ptr<Building> EnemyBuilding;
  std::unique_ptr<Building> PlayerBuilding;
  // The built map of each map index, or null.
  std::array<GameObject*, kMapCount> MapArray{};

  // The boards a game can be played on, in the order Initialize sets them up,
  // and the choice of the one each new game is played on (null: no board).
  // Until the first game the first board counts as the one in play. Handed in
  // by whoever builds the scene; the boards outlive the battle's use of them.
  void SetBoards(std::vector<BoardPort*> rBoards, std::function<BoardPort*()> rChooseBoard);

  // Once, from start-up: pools, bases, ghost record, map, bars, boards.
  void Initialize();
  // A new game at round 1.
  void StartGame();
  // Pauses or resumes the battle and the board.
  void PauseGame(bool bPause);
  // Holds the whole battle still while a full-screen ad covers the game, or
  // lets it go on from where it stood: countdown and spawns, the fight, the
  // soldiers, the board and the battle's delayed calls.
  void SuspendGame(bool bSuspend);
  bool Suspended() const { return mSuspended; }
  // Stops the game and clears the battlefield; nothing is recorded.
  void ExitGame();
  // A finished merge of that level; may spawn a player soldier.
  void SpawnPlayer(int nLevel);
  // Shows the battle map of that index, building it the first time.
  void SpawnMap(int nMapIndex);
  // A soldier was initialised: opposing soldiers without a target take it.
  void OnCharactorBorn(Charactor* rCharactor);
  // A soldier died: removal, retargeting, and the round's end when nobody is left.
  void OnCharactorDie(Charactor* rDieChar);
  // The nearest live soldier of the other side, or null.
  Charactor* FindNearestEnemy(Charactor* rCharactor);
  // Ends the game as lost; only the first ending of a game counts.
  void GameFail();
  // Ends the game as won; only the first ending of a game counts.
  void GameSuccess();
  // Ends a round and starts the next, or loses on a jammed board.
  void NextRound();
  // The tick's enemy spawning: replayed from the ghost or random.
  void AutoSpawnEnemy();
  // A random enemy with the round's chance.
  void RandomSpawnEnemy();
  void SpawnEnemy(int nLevel);
  // Empties the battlefield; no soldier dies.
  void ClearCharactor();
  // The ghost record's steps.
  void LoadFakePlayer();
  void SaveFakePlayer();
  // Writes the ghost record again when its last save failed (a full disk);
  // called at every flush of the preference store.
  void SaveUnsavedFakePlayer();
  void LoadSpawnSeris();
  void SaveSpawnSeris();
  void SaveRoundSpawnData();

  // Read-only views for the screens, tools and tests.
  const LiveTable& LivePlayerDict() const { return mLivePlayerDict; }
  const LiveTable& LiveEnemyDict() const { return mLiveEnemyDict; }
  const std::vector<Pooling<Charactor>>& PlayerPoolList() const { return mPlayerPoolList; }
  const std::vector<Pooling<Charactor>>& EnemyPoolList() const { return mEnemyPoolList; }
  int CountDownTimer() const { return mCountDownTimer; }
  int RountTime() const { return mRountTime; }
  bool CountDownEnable() const { return mCountDownEnable; }
  // The current game is played on the link board (the board choice when it started).
  bool LinkBoardGame() const { return mLinkBoardGame; }
  bool FightStart() const { return mFightStart; }
  // The current game's enemy replays a recorded game of the player.
  bool GhostGame() const { return mGhostGame; }
  int EnemySpawnProbility() const { return mEnemySpawnProbility; }
  int MaxCharactorLevel() const { return mMaxCharactorLevel; }
  int PlayerSpawnCounter() const { return mPlayerSpawnCounter; }
  int EnemySpawnCounter() const { return mEnemySpawnCounter; }
  int WinCount() const { return mWinCount; }
  const std::shared_ptr<FakePlayer>& FakePlayerRecord() const { return mFakePlayer; }
  const std::shared_ptr<SpawnSeris>& FakeSpawnSeris() const { return mFakeSpawnSeris; }
  const std::shared_ptr<RoundSpawnData>& FakeRoundSpawnData() const { return mFakeRoundSpawnData; }
  const std::shared_ptr<SpawnSeris>& PlayerSpawnSeris() const { return mPlayerSpawnSeris; }
  const std::shared_ptr<RoundSpawnData>& PlayerRoundSpawnData() const { return mPlayerRoundSpawnData; }

 protected:
  void Awake() override { Instance = this; }
  void Update() override;

 private:
  // Takes a soldier of that level and side from its pool and puts it on the field.
  Charactor* Spawn(int nLevel, CampType rCamp);
  static void HudClickedEnable(bool bEnable);
  static void Remove(LiveTable& rTable, int32_t nID);
  // The first soldier of the table nearest to `own`; `positions` holds the
  // table's world positions in table order.
  static Charactor* Nearest(const LiveTable& rTable, const std::vector<Vector3>& rPositions, Vector3 rOwn);
  // A copy of a live table to walk while handlers run; its storage is reused
  // from copy to copy, so walks do not touch the heap once warm.
  class Snapshot {
   public:
    Snapshot(BattleGameManager& rManager, const LiveTable& rTable);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    const LiveTable& table() const { return mTable; }

   private:
    BattleGameManager& mManager;
    LiveTable mTable;
  };

  std::vector<BoardPort*> mBoards;
  std::function<BoardPort*()> mChooseBoard;
  // The board of the current game, or of the next one before any game.
  BoardPort* mBoard = nullptr;
  int mMaxCharactorLevel = 1;
  int mPoolEnemyCount = 0;
  int mPoolPlayerCount = 0;
  int mPlayerSpawnCounter = 0;
  int mEnemySpawnCounter = 0;
  int mWinCount = 0;
  // Games started so far: a loss's late call restores the heads-up bar only
  // while no newer game runs.
  int mStartedGames = 0;
  std::vector<Pooling<Charactor>> mEnemyPoolList;
  std::vector<Pooling<Charactor>> mPlayerPoolList;
  LiveTable mLivePlayerDict;
  LiveTable mLiveEnemyDict;
  std::shared_ptr<FakePlayer> mFakePlayer;
  bool mFakePlayerUnsaved = false;  // its last save failed
  std::shared_ptr<SpawnSeris> mFakeSpawnSeris;
  std::shared_ptr<RoundSpawnData> mFakeRoundSpawnData;
  std::shared_ptr<SpawnSeris> mPlayerSpawnSeris;
  std::shared_ptr<RoundSpawnData> mPlayerRoundSpawnData;
  bool mCountDownEnable = false;
  bool mFightStart = false;
  bool mLinkBoardGame = false;
  bool mGhostGame = false;
  bool mSuspended = false;
  float mTimer = 0;
  int mCountDownTimer = 0;
  int mRountTime = 0;
  int mEnemySpawnProbility = 0;
  bool mUseMapSubscribed = false;
  // Storage of finished snapshots, and the positions of a table's soldiers.
  std::vector<LiveTable> mSpareTables;
  std::vector<Vector3> mPositions;
};

}  // namespace sl
