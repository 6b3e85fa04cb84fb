/*
 * Runs a game as a cycle of rounds: a countdown in which soldiers are spawned, a wait for the
 * board to settle, a fight, and the next round once both sides are gone. Initialize builds the
 * pools, bases, map and boards and must come before StartGame; Update drives the countdown, and
 * OnCharactorDie decides when a fight is over. The live tables hold the soldiers in play and are
 * the source for targeting and for the end of a round. Meanwhile the player's spawns are recorded
 * round by round, and such a record can later supply the enemy's spawns.
 */
#include "battle/BattleGameManager.h"

#include <algorithm>
#include <string>

#include "battle/Building.h"
#include "battle/CharactorEntity.h"
#include "battle/FakePlayer.h"
#include "battle/FakePlayerFile.h"
#include "battle/ParticleManager.h"
#include "battle/RoundSpawnData.h"
#include "battle/SpawnSeris.h"
#include "core/GameEvent.h"
#include "core/GameHandles.h"
#include "model/GameConst.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace sl {

namespace {

GameModel& Game() { return Model::Instance().Game(); }

// The remainder of nLevel - 2 by the number of templates, never negative,
// so levels below 2 still find a template.
size_t TemplateIndex(int nLevel, size_t nCount) {
  // With 5 templates, level 2 gives 0, level 7 gives 0 again and level 1 gives -1, which becomes
  // 4. Signed 64-bit arithmetic keeps the subtraction from wrapping. The count must not be 0;
  // Spawn checks for empty pools first.
  const int64_t count = static_cast<int64_t>(nCount);
  const int64_t r = (static_cast<int64_t>(nLevel) - 2) % count;
  return static_cast<size_t>(r < 0 ? r + count : r);
}

// Whether replaying this game spawns anything: a round replays from its first
// spawn on, and nothing at all when that one was recorded with 0 s left.
bool ReplaysSpawns(const SpawnSeris& rGame) {
  for (const auto& round : rGame.RoundSpawnDataList)
    if (round && round->HasData() && round->SpawnDataList.front().SpawnTime != 0) return true;
  return false;
}

}  // namespace

BattleGameManager::BattleGameManager() = default;

BattleGameManager::~BattleGameManager() {
  // UseMap is shared by the whole program, so a handler left behind would be called on a destroyed
  // manager.
  if (mUseMapSubscribed) GameEvent::UseMap.Remove(this, &BattleGameManager::SpawnMap);
  if (Instance == this) Instance = nullptr;
}

// ---- start-up and game flow

void BattleGameManager::Initialize() {
  Model::Instance().Tutorial().CheckTutorial();
  // The flag keeps a repeated Initialize from adding SpawnMap twice.
  if (!mUseMapSubscribed) {
    GameEvent::UseMap.Add(this, &BattleGameManager::SpawnMap);
    mUseMapSubscribed = true;
  }
  // One pool per template, in the template order, because TemplateIndex picks a pool by its
  // position.
  mEnemyPoolList.clear();
  mPlayerPoolList.clear();
  for (const Template& enemy : EnemyPrefabList) {
    Pooling<Charactor>& pool = mEnemyPoolList.emplace_back();
    pool.createMoreIfNeeded = true;
    pool.Initialize(enemy, EnemyContainer);
  }
  for (const Template& player : PlayerPrefabList) {
    Pooling<Charactor>& pool = mPlayerPoolList.emplace_back();
    pool.createMoreIfNeeded = true;
    pool.Initialize(player, PlayerContainer);
  }
  // The game stays paused until StartGame, so Update runs no countdown and the spawn calls return
  // at once.
  GamePause = true;
  PlayerBuilding = std::make_unique<Building>(CampType::Player);
  EnemyBuilding = std::make_unique<Building>(CampType::Enemy);
  LoadFakePlayer();
  SpawnMap(Game().MapIndex());
  if (PlayerHp) PlayerHp->SetActive(true);
  if (EnemyHp) EnemyHp->SetActive(true);
  // All boards are prepared, not just the current one, since StartGame may choose any of them.
  for (BoardPort* board : mBoards)
    if (board) board->InitializeBoard();
}

void BattleGameManager::SetBoards(std::vector<BoardPort*> rBoards, std::function<BoardPort*()> rChooseBoard) {
  mBoards = std::move(rBoards);
  mChooseBoard = std::move(rChooseBoard);
  // The first board only stands in until StartGame asks the chooser.
  mBoard = mBoards.empty() ? nullptr : mBoards.front();
  mLinkBoardGame = false;
}

void BattleGameManager::StartGame() {
  LoadSpawnSeris();
  ClearCharactor();
  // Numbers the games, so a delayed call can tell whether its own game is still the latest.
  mStartedGames += 1;
  const int pc = Game().PlayCount();
  const int lvl = Game().PlayerLevel();
  Round = 1;
  mMaxCharactorLevel = 1;
  GameConst* gc = GameConst::Instance;
  mEnemySpawnProbility = gc ? gc->GetEnemySpawnProbility(pc, 1) : 0;
  // mRountTime keeps the full length, from which NextRound refills the countdown.
  mCountDownTimer = mRountTime = gc ? gc->GetPlayerRoundTime(lvl) : 0;
  if (PlayerBuilding) PlayerBuilding->Initialize(pc, lvl);
  if (EnemyBuilding) EnemyBuilding->Initialize(pc, lvl);
  // The constants and bases above were set up with the old count, while the replay test below
  // reads the new one: with 5 games played they get 5, and the test sees 6 and passes.
  Game().SetPlayCount(pc + 1);
  mBoard = mChooseBoard ? mChooseBoard() : nullptr;
  mLinkBoardGame = mBoard && mBoard->IsLinkBoard();
  Tween::DelayedCall(0.1f, [this] {
    // The game may have been ended or left during the 0.1 s; then the board must not start.
    if (GamePause) return;
    if (mBoard) mBoard->StartBoard();
  }).SetTarget(*this);
  HudClickedEnable(false);
  AudioPlayer::Play("RoundStart");
  GameEvent::MergeCountDown.Invoke(mCountDownTimer);
  mCountDownEnable = true;
  mFightStart = false;
  GamePause = false;
  // The replay takes over the enemy's spawns from the sixth game on (AutoSpawnEnemy).
  mGhostGame = Game().PlayCount() > 5 && mFakeSpawnSeris && ReplaysSpawns(*mFakeSpawnSeris);
  if (mGhostGame) GhostGameStart.Invoke();
  GameEvent::GameStart.Invoke();
}

void BattleGameManager::Update() {
  if (mSuspended) return;
  // The fight waits for the board to come to rest, paused or not, and for
  // every soldier it still owes.
  if (mFightStart && (!mBoard || mBoard->ReadyForFight(!GamePause))) {
    // Cleared before the events go out, so each countdown leads to one fight only.
    mFightStart = false;
    if (!mLivePlayerDict.empty() || !mLiveEnemyDict.empty()) {
      AudioPlayer::Play("FightStart");
      GameEvent::StartFight.Invoke();
      // With one side empty there is nobody to fight, so the round is won as soon as the fight
      // starts.
      if (mLivePlayerDict.empty() || mLiveEnemyDict.empty()) GameEvent::RoundWin.Invoke();
    } else {
      NextRound();
    }
  }

  if (GamePause || !mCountDownEnable) return;
  if (mBoard) mBoard->CountDownFrame();
  mTimer += Time::deltaTime();
  // Sixty frames of 1/60 s can add up to slightly less than 1 in floating point; the tolerance
  // lets the sixtieth still count as the full second.
  if (mTimer + kTickTolerance >= 1.0f) {
    AutoSpawnEnemy();  // still sees the second that is ending
    mTimer = 0;        // the excess is dropped, not carried over
    mCountDownTimer -= 1;
    GameEvent::MergeCountDown.Invoke(mCountDownTimer);
    if (mCountDownTimer <= 0) {
      mCountDownEnable = false;
      // The fight does not begin here: input is blocked, and a later Update starts it once the
      // board reports ready.
      mFightStart = true;
      if (mBoard) mBoard->AllowInput(false);
    }
  }
}

void BattleGameManager::NextRound() {
  Debug::Log(std::to_string(Round) + "回合结束");
  // Checked before anything is set up for the new round, since a jammed board ends the game here.
  if (mBoard && mBoard->IsJammed()) {
    GameFail();
    return;
  }
  if (GameConst* gc = GameConst::Instance) mEnemySpawnProbility = gc->GetEnemySpawnProbility(Game().PlayCount(), Round);
  if (mFakeSpawnSeris && mFakeSpawnSeris->HasData())
    mFakeRoundSpawnData = mFakeSpawnSeris->GetRoundSpawnData();
  else
    mFakeRoundSpawnData = nullptr;
  // Closes the record of the round just ended, so spawns from now on go into a new one.
  SaveRoundSpawnData();
  mCountDownTimer = mRountTime;
  Round += 1;
  AudioPlayer::Play("RoundStart");
  GameEvent::MergeCountDown.Invoke(mRountTime);
  mCountDownEnable = true;
  if (mBoard) mBoard->AllowInput(!GamePause);
}

void BattleGameManager::GameFail() {
  // The pause flag doubles as "game over", so only the first result of a game counts.
  if (GamePause) return;
  GamePause = true;
  ClearCharactor();
  // Stores the rounds that NextRound has closed; spawns of the round still in progress are not
  // among them.
  SaveSpawnSeris();
  if (mBoard) mBoard->EndBoard(false);
  AudioPlayer::Play("Defeat");  // however the game was lost: a base fallen or a jammed board
  AudioPlayer::Play("Fail");
  GameEvent::GameFail.Invoke();
  Tween::DelayedCall(2.0f, [this, game = mStartedGames] {
    // If a new game began within the 2 seconds the numbers differ, and its HUD stays disabled.
    if (game == mStartedGames) HudClickedEnable(true);
  }).SetTarget(*this);
}

void BattleGameManager::GameSuccess() {
  if (GamePause) return;
  GamePause = true;
  // Counts towards the replay that LoadSpawnSeris hands out; a lost game leaves the count alone.
  mWinCount += 1;
  ClearCharactor();
  SaveSpawnSeris();
  if (mBoard) mBoard->EndBoard(true);
  AudioPlayer::Play("Victory");
  AudioPlayer::Play("Win");
  if (ParticleManager* particles = ParticleManager::Instance) particles->PlayWinParticle();
  // The success event waits 1.5 s, unlike the one for a loss, which is raised at once.
  Tween::DelayedCall(1.5f, [] {
    GameEvent::GameSuccess.Invoke();
    HudClickedEnable(true);
  }).SetTarget(*this);
}

void BattleGameManager::PauseGame(bool bPause) {
  GamePause = bPause;
  if (mBoard) mBoard->PauseBoard(bPause, mCountDownEnable);
}

void BattleGameManager::SuspendGame(bool bSuspend) {
  // Repeated calls with the same value change nothing. Suspension is kept apart from GamePause, so
  // lifting it does not resume a game that was paused.
  if (bSuspend == mSuspended) return;
  mSuspended = bSuspend;
  // Also holds the delayed calls above, which were given this object as their target.
  Tween::Pause(*this, bSuspend);
  for (const LiveTable* table : {&mLivePlayerDict, &mLiveEnemyDict})
    for (const auto& entry : *table)
      if (CharactorEntity* entity = entry.second->Entity(); entity && entity->Anim)
        entity->Anim->SetSpeed(bSuspend ? 0.0f : 1.0f);
  // Input comes back only when the game is neither suspended nor paused and the countdown is
  // running.
  if (mBoard) mBoard->AllowInput(!(bSuspend || GamePause || !mCountDownEnable));
}

void BattleGameManager::ExitGame() {
  // Leaving saves no record and raises no win or loss event, unlike GameFail and GameSuccess.
  GamePause = true;
  ClearCharactor();
  if (mBoard) mBoard->LeaveBoard();
}

void BattleGameManager::HudClickedEnable(bool bEnable) {
  GameHandles::SetHudClickedEnable(bEnable);
}

void BattleGameManager::ClearCharactor() {
  for (Pooling<Charactor>& pool : mEnemyPoolList) pool.ReleaseAll();
  for (Pooling<Charactor>& pool : mPlayerPoolList) pool.ReleaseAll();
  mLivePlayerDict.clear();
  mLiveEnemyDict.clear();
  // The counters choose the spawn positions, so the next game begins at the first one again.
  mPlayerSpawnCounter = 0;
  mEnemySpawnCounter = 0;
}

void BattleGameManager::SpawnMap(int nMapIndex) {
  for (GameObject* map : MapArray)
    if (map) map->SetActive(false);
  // An index out of range leaves every map hidden.
  if (nMapIndex < 0 || nMapIndex >= kMapCount) return;
  const size_t slot = static_cast<size_t>(nMapIndex);
  // A map is created on first use and kept in its slot; after that it is only switched on and off.
  if (MapArray[slot]) {
    MapArray[slot]->SetActive(true);
    return;
  }
  if (slot >= MapPrefabList.size() || !MapPrefabList[slot] || !MapContainer) return;
  Scene* scene = MapContainer->scene();
  MapArray[slot] =
      scene ? &scene->Instantiate(MapPrefabList[slot], *MapContainer) : &MapPrefabList[slot](*MapContainer);
}

// ---- spawning and targeting

Charactor* BattleGameManager::Spawn(int nLevel, CampType rCamp) {
  const bool player = rCamp == CampType::Player;
  std::vector<Pooling<Charactor>>& pools = player ? mPlayerPoolList : mEnemyPoolList;
  if (pools.empty()) return nullptr;
  // The counter is only read here. SpawnPlayer and SpawnEnemy raise it after a successful spawn,
  // and OnCharactorDie lowers it. Past the end of the list the first position is used.
  const int counter = player ? mPlayerSpawnCounter : mEnemySpawnCounter;
  const Vector3 point = SpawnPosition.empty() ? Vector3::zero()
                        : counter >= 0 && static_cast<size_t>(counter) < SpawnPosition.size()
                            ? SpawnPosition[static_cast<size_t>(counter)]
                            : SpawnPosition[0];
  Charactor* soldier = pools[TemplateIndex(nLevel, pools.size())].Collect(nullptr, point, true);
  if (!soldier) return nullptr;
  // An ID of 0 marks a soldier that has not been numbered yet. A soldier that comes back from the
  // pool keeps its number, and the two camps count from different bases.
  if (soldier->ID() == 0) {
    if (player)
      soldier->SetID(kFirstPlayerId + mPoolPlayerCount++);
    else
      soldier->SetID(kFirstEnemyId + mPoolEnemyCount++);
  }
  soldier->Initialize(nLevel, rCamp);
  // A soldier from the pool may carry another animation speed, and one spawned during a suspension
  // must stand still.
  if (CharactorEntity* entity = soldier->Entity(); entity && entity->Anim) entity->Anim->SetSpeed(mSuspended ? 0.0f : 1.0f);
  (player ? mLivePlayerDict : mLiveEnemyDict).emplace_back(soldier->ID(), soldier);
  soldier->SetTarget(FindNearestEnemy(soldier));
  return soldier;
}

void BattleGameManager::SpawnPlayer(int nLevel) {
  if (GamePause) return;
  // The threshold rises with the best level so far, up to SpawnStandard. If that is 4 and the best
  // is 3, levels 1 and 2 are ignored; once the best is 6, it stays at 4.
  if (nLevel < std::min(SpawnStandard, mMaxCharactorLevel)) return;
  if (mPlayerPoolList.empty()) return;
  AudioPlayer::Play("Merge");
  mMaxCharactorLevel = std::max(mMaxCharactorLevel, nLevel);
  if (!Spawn(nLevel, CampType::Player)) return;
  // The time stored is the seconds left on the countdown, the same scale AutoSpawnEnemy compares
  // with on replay.
  if (mPlayerRoundSpawnData) mPlayerRoundSpawnData->AddSpawnData(SpawnData{mCountDownTimer, nLevel});
  mPlayerSpawnCounter += 1;
}

void BattleGameManager::SpawnEnemy(int nLevel) {
  if (GamePause) return;
  if (!Spawn(nLevel, CampType::Enemy)) return;
  mEnemySpawnCounter += 1;
}

void BattleGameManager::RandomSpawnEnemy() {
  const int r = Random::Range(1, 100);
  // The draw starts at 1, so a probability of 0 spawns nothing. The upper level is at least 3: a
  // best level of 1 gives the range 2 to 3, and 6 gives 2 to 6.
  if (r <= mEnemySpawnProbility) SpawnEnemy(Random::Range(2, std::max(3, mMaxCharactorLevel)));
}

void BattleGameManager::AutoSpawnEnemy() {
  if (Game().PlayCount() > 5 && mFakeRoundSpawnData && mFakeRoundSpawnData->HasData()) {
    const int t = mFakeRoundSpawnData->SpawnTime();
    if (t != 0) {
      // The countdown runs downwards, so a spawn recorded at 20 s is not due at 21 but is at 20 or
      // below. Until then the return below also holds back random spawns.
      if (t >= mCountDownTimer) {
        const int times = GameConst::Instance ? GameConst::Instance->MaxEnemySpawnPerSecond : 0;
        for (int i = 0; i < times; ++i) {
          // When the record has nothing more to give, the remaining turns of this second are
          // random draws.
          const SpawnData* data = mFakeRoundSpawnData ? mFakeRoundSpawnData->GetSpawnData() : nullptr;
          if (data)
            SpawnEnemy(data->SpawnLevel);
          else
            RandomSpawnEnemy();
        }
      }
      return;
    }
  }
  RandomSpawnEnemy();
}

void BattleGameManager::Remove(LiveTable& rTable, int32_t nID) {
  // Erasing keeps the others in spawn order, which settles ties when the nearest soldier is
  // chosen. An unknown ID changes nothing.
  auto it = std::find_if(rTable.begin(), rTable.end(), [nID](const auto& entry) { return entry.first == nID; });
  if (it != rTable.end()) rTable.erase(it);
}

// Copies a live table, so a loop over it is not upset when the table itself changes. The buffer
// comes from a spare list, and snapshots that overlap each get their own.
BattleGameManager::Snapshot::Snapshot(BattleGameManager& rManager, const LiveTable& rTable) : mManager(rManager) {
  if (!rManager.mSpareTables.empty()) {
    mTable = std::move(rManager.mSpareTables.back());
    rManager.mSpareTables.pop_back();
  }
  mTable.assign(rTable.begin(), rTable.end());
}

BattleGameManager::Snapshot::~Snapshot() {
  // Clearing keeps the vector's capacity, so the next snapshot can usually do without an
  // allocation.
  mTable.clear();
  mManager.mSpareTables.push_back(std::move(mTable));
}

Charactor* BattleGameManager::Nearest(const LiveTable& rTable, const std::vector<Vector3>& rPositions, Vector3 rOwn) {
  Charactor* chosen = nullptr;
  float best = 0;
  for (size_t i = 0; i < rTable.size(); ++i) {
    // Squared distances order the same way as real ones and save the root. Entry i of the
    // positions must belong to entry i of the table.
    const float q = (rPositions[i] - rOwn).sqrMagnitude();
    if (!chosen || q < best) {
      chosen = rTable[i].second;
      best = q;
    }
  }
  return chosen;
}

Charactor* BattleGameManager::FindNearestEnemy(Charactor* rCharactor) {
  if (!rCharactor) return nullptr;
  const LiveTable* candidates = rCharactor->Camp() == CampType::Player  ? &mLiveEnemyDict
                                : rCharactor->Camp() == CampType::Enemy ? &mLivePlayerDict
                                                                        : nullptr;
  if (!candidates || candidates->empty()) return nullptr;
  const Vector3 own = rCharactor->transform().position();
  Charactor* chosen = nullptr;
  float best = 0;
  for (const auto& entry : *candidates) {
    const float q = (entry.second->transform().position() - own).sqrMagnitude();
    // The strict comparison leaves a tie with the soldier that entered the table first.
    if (!chosen || q < best) {
      chosen = entry.second;
      best = q;
    }
  }
  return chosen;
}

void BattleGameManager::OnCharactorBorn(Charactor* rCharactor) {
  if (!rCharactor) return;
  const LiveTable* others = rCharactor->Camp() == CampType::Player  ? &mLiveEnemyDict
                            : rCharactor->Camp() == CampType::Enemy ? &mLivePlayerDict
                                                                    : nullptr;
  if (!others) return;
  // Only opponents without a target take the newcomer; those already aiming at someone keep their
  // target, even if the newcomer is closer.
  const Snapshot snapshot(*this, *others);
  for (const auto& entry : snapshot.table())
    if (!entry.second->Target()) entry.second->SetTarget(rCharactor);
}

void BattleGameManager::OnCharactorDie(Charactor* rDieChar) {
  if (!rDieChar) return;
  const bool player = rDieChar->Camp() == CampType::Player;
  if (rDieChar->Camp() != CampType::None) {
    LiveTable& own = player ? mLivePlayerDict : mLiveEnemyDict;
    // Must come before the search below, or the dead soldier could be chosen again.
    Remove(own, rDieChar->ID());
    // Everybody who aimed at the dead soldier takes the nearest one left of
    // its side. Nothing moves while they choose, so the side's positions are
    // read once, when the first of them chooses.
    bool positionsRead = false;
    const Snapshot snapshot(*this, player ? mLiveEnemyDict : mLivePlayerDict);
    for (const auto& entry : snapshot.table()) {
      Charactor* soldier = entry.second;
      if (!soldier->Target() || soldier->Target()->ID() != rDieChar->ID()) continue;
      // The size check reads the positions again if the side has gained or lost a soldier during
      // the loop, so they still match the table.
      if (!positionsRead || mPositions.size() != own.size()) {
        mPositions.clear();
        for (const auto& candidate : own) mPositions.push_back(candidate.second->transform().position());
        positionsRead = true;
      }
      // With nobody left the target becomes null, and OnCharactorBorn fills it when the next
      // opponent appears.
      soldier->SetTarget(own.empty() ? nullptr : Nearest(own, mPositions, soldier->transform().position()));
    }
    if (player)
      mPlayerSpawnCounter -= 1;
    else
      mEnemySpawnCounter -= 1;
  }
  // When the last enemy dies with two player soldiers left, the round is won. As those two pass
  // through here, the first raises RoundWin again and the second leaves both tables empty, which
  // starts the next round.
  if (mLivePlayerDict.empty() && mLiveEnemyDict.empty()) {
    if (!GamePause) NextRound();
  } else if (mLivePlayerDict.empty() || mLiveEnemyDict.empty()) {
    GameEvent::RoundWin.Invoke();
  }
}

// ---- ghost record

void BattleGameManager::LoadFakePlayer() {
  mFakePlayer = FakePlayerFile::Load(DataFolder::File(FakePlayerFile::kFileName));
  // Falls back to an empty record, so there is one to add games to.
  if (!mFakePlayer) mFakePlayer = std::make_shared<FakePlayer>();
}

void BattleGameManager::SaveFakePlayer() {
  if (!mFakePlayer) return;
  const std::string path = DataFolder::File(FakePlayerFile::kFileName);
  // A failed write is remembered, and SaveUnsavedFakePlayer tries again later.
  mFakePlayerUnsaved = !FakePlayerFile::Save(path, *mFakePlayer);
  if (mFakePlayerUnsaved) Debug::Log("could not write the ghost record " + path);
}

void BattleGameManager::SaveUnsavedFakePlayer() {
  if (mFakePlayerUnsaved) SaveFakePlayer();
}

void BattleGameManager::LoadSpawnSeris() {
  const int winHardCount = GameConst::Instance ? GameConst::Instance->WinHardCount : 0;
  // With a WinHardCount of 3, the game after the third win gets a recorded series and the count
  // starts over; the games in between have none and spawn at random.
  if (mWinCount == winHardCount) {
    mWinCount = 0;
    mFakeSpawnSeris = mFakePlayer ? mFakePlayer->GetSpawnSeris() : nullptr;
    mFakeRoundSpawnData = mFakeSpawnSeris ? mFakeSpawnSeris->GetRoundSpawnData() : nullptr;
  } else {
    mFakeSpawnSeris = nullptr;
    mFakeRoundSpawnData = nullptr;
  }
  mTimer = 0;
  // New objects for each game, so its spawns do not land in the series of the last one.
  mPlayerSpawnSeris = std::make_shared<SpawnSeris>();
  mPlayerRoundSpawnData = std::make_shared<RoundSpawnData>();
}

void BattleGameManager::SaveSpawnSeris() {
  if (!mFakePlayer) mFakePlayer = std::make_shared<FakePlayer>();
  if (mPlayerSpawnSeris) mFakePlayer->AddSpawnSeris(mPlayerSpawnSeris);
  SaveFakePlayer();
}

void BattleGameManager::SaveRoundSpawnData() {
  if (mPlayerSpawnSeris && mPlayerRoundSpawnData) mPlayerSpawnSeris->AddSpawnData(mPlayerRoundSpawnData);
  mPlayerRoundSpawnData = std::make_shared<RoundSpawnData>();
}

}  // namespace sl
