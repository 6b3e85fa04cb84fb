// Soldiers and the manager's spawning and targeting: the state table of
// targeting and thinking, the attack animation by level, hits dealt only at
// the attack clip's hit moment, taking hits and dying, running into the
// opposing base, pooled reuse, and the spawn rules, ids, spawn points,
// nearest-enemy choice and retargeting.
#include <cmath>
#include <set>

#include "tests/battle_fixture.h"

namespace sl {
namespace {

using test::BattleTest;

// Drives soldiers and the battle manager through a real battle scene and checks state, hit points,
// targets, effects and round events after direct calls or stepped frames. The first fixture runs
// the countdown out beforehand, so its soldiers stand still until StartFight reaches them; the
// second stops just after StartGame, with the countdown running, to examine spawning. Both place
// soldiers with PlayerAt and EnemyAt, which skip the spawn rules, while SpawnPlayer and SpawnEnemy
// go through them. Soldiers come from pools, so ClearCharactor between cases hands the same
// objects back for reuse.
class BattleSoldierTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartAndRunCountdown());  // the fight waits: nobody thinks unless told to
  }
  // Heading in radians about the vertical axis: 0 when facing +z, growing toward +x, so a soldier
  // facing (1, 0, 0) gives about 1.57.
  static float Yaw(const Charactor* c) {
    const Vector3 f = c->transform().forward();
    return std::atan2(f.x, f.z);
  }
  // A player soldier at the origin facing +z, running and thinking, and an
  // enemy that does not think, `offset` away.
  std::pair<Charactor*, Charactor*> Duel(Vector3 offset, int nPlayerLevel = 5, int nEnemyLevel = 8) {
    Charactor* enemy = EnemyAt(nEnemyLevel, offset);
    Charactor* player = PlayerAt(nPlayerLevel, {0, 0, 0});
    // Only the player is told that the fight began, so the enemy stays a passive target and never
    // hits back.
    player->OnStartFight();
    // The detour through Run matters: a soldier targeting from Idle with an enemy already in range
    // stays Idle, so a duel at 0.8 units would never reach Fight.
    player->SetTarget(nullptr);  // Run
    player->SetTarget(enemy);
    return {player, enemy};
  }
};

TEST_F(BattleSoldierTest, NewbornFacingNobodyStandsIdleAndTakesTheFirstOpponentBornAfterIt) {
  Charactor* player = PlayerAt(3, {0, 0, -5});
  EXPECT_EQ(player->State(), CharactorState::Idle);
  EXPECT_EQ(AnimState(player), 1);
  EXPECT_EQ(player->Target(), nullptr);
  EXPECT_FALSE(player->ThinkEnable());
  Charactor* first = EnemyAt(3, {0, 0, 5});
  EXPECT_EQ(player->Target(), first);
  EXPECT_EQ(first->Target(), player);
  EXPECT_EQ(first->State(), CharactorState::Idle);
  // A nearer enemy born later does not take the target over.
  EnemyAt(3, {0, 0, -4});
  EXPECT_EQ(player->Target(), first);
}

TEST_F(BattleSoldierTest, TargetingFollowsTheStateTable) {
  // The range is pinned here because the distances below are chosen around it: 1.5 squared is 2.25
  // and inside, 2.5 squared is 6.25 and outside.
  gc->AttackSqrDistance = 4;
  // From Idle, thinking: a target 3 units ahead is out of range (9 > 4).
  {
    Charactor* enemy = EnemyAt(8, {0, 0, 3});
    Charactor* player = PlayerAt(5, {0, 0, 0});
    ASSERT_EQ(player->State(), CharactorState::Idle);
    player->OnStartFight();
    player->SetTarget(enemy);
    EXPECT_EQ(player->State(), CharactorState::Run);
    EXPECT_EQ(AnimState(player), 2);
    manager->ClearCharactor();
  }
  struct Case {
    const char* what;
    bool fightFirst;  // start in Fight (else Run)
    // Where the enemy stands, relative to the player at the origin, when the checked SetTarget
    // call is made.
    Vector3 offset;
    CharactorState expected;
    int anim;  // -1: the attack animation of level 5
  };
  // The quotient is the offset along the player's forward axis divided by the squared distance:
  // 0.8 / 0.64 = 1.25 passes, 1.5 / 2.25 = 0.67 does not, and an enemy straight to the side gives
  // 0. Facing a target squarely is therefore not enough when it stands too far off. No frame is
  // stepped, so the player still faces +z in each case.
  const Case cases[] = {
      {"run, 0.8 ahead: quotient 1.25", false, {0, 0, 0.8f}, CharactorState::Fight, -1},
      {"run, 1.5 ahead: quotient over the squared distance 0.67", false, {0, 0, 1.5f}, CharactorState::Run, 2},
      {"fight, 1.5 ahead", true, {0, 0, 1.5f}, CharactorState::Run, 2},
      {"fight, 0.8 to the side", true, {0.8f, 0, 0}, CharactorState::Run, 2},
      {"fight, 0.8 ahead", true, {0, 0, 0.8f}, CharactorState::Fight, -1},
      {"run, out of range", false, {0, 0, 2.5f}, CharactorState::Run, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases that begin in Fight need a duel at 0.8 ahead first, since that offset is the one that
    // leads from Run into Fight; the enemy is moved to the case's offset afterwards.
    auto [player, enemy] = Duel(c.fightFirst ? Vector3{0, 0, 0.8f} : c.offset);
    if (c.fightFirst) {
      ASSERT_EQ(player->State(), CharactorState::Fight);
      enemy->transform().SetPosition(c.offset);
      player->SetTarget(enemy);
    }
    EXPECT_EQ(player->State(), c.expected);
    EXPECT_EQ(AnimState(player), c.anim < 0 ? Charactor::FightStateOf(5) : c.anim);
    manager->ClearCharactor();
  }
  // Not thinking: Idle, and the animator is not told.
  Charactor* enemy = EnemyAt(3, {0, 0, 3});
  Charactor* player = PlayerAt(3, {0, 0, 0});
  player->SetTarget(nullptr);
  ASSERT_EQ(player->State(), CharactorState::Run);
  // The player never received StartFight, so a real target sends it back from Run to Idle. The
  // animator value checked below is still the 2 left by the run; an animator told about Idle would
  // hold 1.
  player->SetTarget(enemy);
  EXPECT_EQ(player->State(), CharactorState::Idle);
  EXPECT_EQ(AnimState(player), 2);
}

TEST_F(BattleSoldierTest, ThinkingMeasuresThePlainDistanceAgainstTheRange) {
  // Range 4 and distance 3 are picked so that the two measures disagree: targeting compares the
  // squared distance, 9 > 4, and thinking the plain one, 3 <= 4. Distances between 2 and 4 fall
  // into this gap.
  gc->AttackSqrDistance = 4;
  auto [player, enemy] = Duel({0, 0, 3});
  ASSERT_EQ(player->State(), CharactorState::Run);  // targeting: 9 > 4
  Step();
  EXPECT_EQ(player->State(), CharactorState::Fight);  // thinking: 3 <= 4, facing it
  EXPECT_EQ(AnimState(player), Charactor::FightStateOf(5));
  EXPECT_EQ(player->transform().position(), Vector3(0, 0, 0));  // in range nobody moves
}

// Both soldiers get their targets while Idle, one unit apart, and the start of the fight does not
// move them on. The 120 frames are two seconds, longer than two loops of the level 5 attack, so a
// hit would have shown in the hit points.
TEST_F(BattleSoldierTest, IdleSoldiersWhoseTargetsAreInRangeAtFightStartStayStanding) {
  Charactor* player = PlayerAt(5, {0, 0, 0});
  Charactor* enemy = EnemyAt(5, {0, 0, 1});
  const int hp = enemy->HP();
  Fight();
  Step(120);
  EXPECT_EQ(player->State(), CharactorState::Idle);
  EXPECT_EQ(enemy->State(), CharactorState::Idle);
  EXPECT_EQ(player->transform().position(), Vector3(0, 0, 0));
  EXPECT_EQ(enemy->HP(), hp);
  EXPECT_EQ(player->HP(), player->FullHp());
}

TEST_F(BattleSoldierTest, AttackAnimationIsChosenByLevel) {
  // The cases follow a cycle of seven levels: remainder 1 gives state 5 (1, 8, 15), remainder 2
  // gives 3 (2, 9, 16) and the others give 4.
  const std::pair<int, int> cases[] = {{1, 5}, {8, 5}, {15, 5}, {2, 3}, {9, 3},  {16, 3}, {3, 4},
                                       {4, 4}, {5, 4}, {6, 4},  {7, 4}, {10, 4}, {14, 4}};
  // Indexed by animator state. The blanks stand for states 0 to 2, which no case expects.
  const char* clip[] = {"", "", "", "Slash", "Thrust", "Smash"};
  for (auto [level, state] : cases) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Charactor::FightStateOf(level), state);
    Charactor* c = PlayerAt(level, {0, 0, -5});
    c->SetFightState();
    EXPECT_EQ(AnimState(c), state);
    // SetFightState changes the animator's parameter at once, but the clip is entered when the
    // animator next updates, hence one frame before its name is read.
    Step();
    EXPECT_EQ(c->Entity()->Anim->currentStateName(), clip[state]);
    manager->ClearCharactor();
  }
}

TEST_F(BattleSoldierTest, HitsLandOnlyAtTheAttackClipsHitMoment) {
  auto [player, enemy] = Duel({0, 0, 0.8f});
  ASSERT_EQ(player->State(), CharactorState::Fight);
  // A hit moment outside a fight does nothing.
  enemy->Entity()->AnimationEventWatcher->OnAttackBegin();
  EXPECT_EQ(player->HP(), player->FullHp());
  std::vector<int> hitFrames;
  int hp = enemy->HP();
  // Frames last 1/60 s, so with the attack entered in frame 1 the first hit falls 24 frames later,
  // in frame 25, and the next one a loop of 48 frames on, in frame 73. A third would come in frame
  // 121, beyond this loop.
  for (int frame = 1; frame <= 80; ++frame) {
    Step();
    if (enemy->HP() != hp) {
      // Comparing with exactly one attack value also catches two hits landing in the same frame.
      EXPECT_EQ(hp - enemy->HP(), player->Attack());
      hitFrames.push_back(frame);
      hp = enemy->HP();
    }
  }
  // The animator enters the attack in frame 1; its 0.8 s loop hits at 0.4 s.
  EXPECT_EQ(hitFrames, (std::vector<int>{25, 73}));
  // The hit moment itself deals the hit.
  player->Entity()->AnimationEventWatcher->OnAttackBegin();
  // No frame is stepped after the call, so the damage must come from the event itself; hp still
  // holds the value after the hit in frame 73.
  EXPECT_EQ(enemy->HP(), hp - player->Attack());
}

TEST_F(BattleSoldierTest, AFighterWhoseTargetMovesAwayFollowsItAndKeepsHitting) {
  auto [player, enemy] = Duel({0, 0, 0.8f});
  Step(30);  // one hit
  const int hp = enemy->HP();
  ASSERT_LT(hp, enemy->FullHp());
  // Moving the transform does not call SetTarget, so the targeting table, which would turn this
  // fighter to Run, is not consulted.
  enemy->transform().SetPosition({0, 0, 6});
  // Frames 31 to 126 take in the hit moments at 73 and 121. The count is two whole 0.8 s loops, so
  // it holds two hits wherever in the loop it begins.
  Step(96);  // two more hit moments
  EXPECT_EQ(player->State(), CharactorState::Fight);
  EXPECT_GT(player->transform().position().z, 0.5f);
  EXPECT_EQ(enemy->HP(), hp - 2 * player->Attack());
}

TEST_F(BattleSoldierTest, TurnsTowardATargetBesideItAtMostATenthOfARadianPerFrame) {
  auto [player, enemy] = Duel({1, 0, 0});
  ASSERT_EQ(player->State(), CharactorState::Run);
  float yaw = Yaw(player);
  int frames = 0;
  // The limit of 30 frames ends the loop if the soldier never gets to face its target; the state
  // check after it then fails.
  while (player->State() != CharactorState::Fight && frames < 30) {
    Step();
    ++frames;
    EXPECT_LE(Yaw(player) - yaw, 0.1f + 1e-4f);
    yaw = Yaw(player);
  }
  EXPECT_EQ(player->State(), CharactorState::Fight);
  // The sine of the yaw is the x part of the forward axis. With the target one unit away along x,
  // that is the facing value the soldier compares with 0.9.
  EXPECT_GE(std::sin(Yaw(player)), 0.9f);
  // asin(0.9) is about 1.12 rad: eleven turns of 0.1 reach 1.1 and fall short, the twelfth reaches
  // 1.2, and frame 13 finds the target faced and enters Fight.
  EXPECT_EQ(frames, 13);  // 12 turns to pass asin(0.9), then the switch
  EXPECT_EQ(player->transform().position(), Vector3(0, 0, 0));
}

TEST_F(BattleSoldierTest, TakingAHitPlaysTheFightEffectAndHitPointsAtZeroKill) {
  Charactor* player = PlayerAt(5, {0, 0, -3});
  Charactor* enemy = EnemyAt(5, {0, 0, 3});
  // One point short of lethal, so the effect of a hit can be checked apart from those of a death.
  enemy->OnAttack(enemy->HP() - 1);
  EXPECT_EQ(enemy->HP(), 1);
  EXPECT_TRUE(enemy->isUsing());
  ASSERT_EQ(particles->UsingFightParticle.size(), 1u);
  // Played at the soldier's position plus its forward axis (-z for an enemy), lifted by 2.
  const Vector3 at = particles->UsingFightParticle.back()->transform().position();
  EXPECT_NEAR(at.x, 0, 1e-4f);
  EXPECT_NEAR(at.y, 2, 1e-4f);
  // The enemy stands at z = 3 and faces -z, so one unit forward is 3 - 1 = 2.
  EXPECT_NEAR(at.z, 2, 1e-4f);

  const int deaths = static_cast<int>(particles->UsingDeathParticle.size());
  // The last point takes the soldier out of play within this call: it is deactivated, leaves the
  // live list and is dropped as the player's target. It was the sole enemy, so its side is now
  // empty and the round counts as won.
  enemy->OnAttack(1);
  EXPECT_FALSE(enemy->isUsing());
  EXPECT_FALSE(enemy->gameObject().activeSelf());
  EXPECT_TRUE(manager->LiveEnemyDict().empty());
  EXPECT_EQ(static_cast<int>(particles->UsingDeathParticle.size()), deaths + 1);
  EXPECT_EQ(Played("WaterBubble"), 1);
  EXPECT_EQ(player->Target(), nullptr);
  EXPECT_EQ(events.roundWins, 1);
}

TEST_F(BattleSoldierTest, ARunnerWithNobodyToFightHitsTheOpposingBaseOncePastTheLine) {
  Charactor* player = PlayerAt(4, {0, 0, 6.8f});
  const int baseHp = manager->EnemyBuilding->Hp();
  const float line = manager->EnemyContainer->position().z;
  Fight();
  // With no enemy on the field the start of the fight already counts as a round win, which is what
  // gives the runner its winning speed.
  EXPECT_EQ(events.roundWins, 1);
  EXPECT_FLOAT_EQ(player->Speed(), gc->CharWinSpeed);
  float lastZ = player->transform().position().z;
  for (int i = 0; i < 120 && player->isUsing(); ++i) {
    // Checked before each step while the soldier lives, so the base can lose hit points in no
    // frame but the one in which the soldier dies.
    EXPECT_EQ(manager->EnemyBuilding->Hp(), baseHp);
    lastZ = player->transform().position().z;
    Step();
  }
  EXPECT_FALSE(player->isUsing());
  EXPECT_GT(lastZ, line);  // it died in the first frame it began past the line
  // Exactly one attack value is lost: the soldier is spent by its hit on the base and cannot
  // strike twice.
  EXPECT_EQ(manager->EnemyBuilding->Hp(), baseHp - player->Attack());
  EXPECT_EQ(Played("WaterBubble"), 1);
  EXPECT_EQ(particles->UsingDeathParticle.size(), 1u);
  // Both sides empty: the next round began.
  EXPECT_EQ(manager->Round, 2);
}

TEST_F(BattleSoldierTest, EnemiesRunTowardMinusZAndHitThePlayerBase) {
  // The mirror image of the player's run: the same distance from the middle, on the other side and
  // heading the other way.
  Charactor* enemy = EnemyAt(4, {0, 0, -6.8f});
  const int baseHp = manager->PlayerBuilding->Hp();
  EXPECT_EQ(enemy->ForwardDirection(), Vector3(0, 0, -1));
  EXPECT_LT(enemy->transform().forward().z, -0.99f);
  Fight();
  for (int i = 0; i < 120 && enemy->isUsing(); ++i) Step();
  EXPECT_FALSE(enemy->isUsing());
  EXPECT_EQ(manager->PlayerBuilding->Hp(), baseHp - enemy->Attack());
}

TEST_F(BattleSoldierTest, ReturnedSoldiersIgnoreStartFightAndRoundWinAndKeepTheirIds) {
  Charactor* player = PlayerAt(3, {0, 0, -5});
  const int id = player->ID();
  const float speed = player->Speed();
  manager->ClearCharactor();
  EXPECT_FALSE(player->isUsing());
  EXPECT_EQ(player->State(), CharactorState::Idle);
  EXPECT_EQ(player->transform().localPosition(), Vector3::zero());
  // The events are raised while the soldier lies in its pool. If it still listened, it would start
  // thinking or take the winning speed, and would carry that into its next use.
  GameEvent::StartFight.Invoke();
  GameEvent::RoundWin.Invoke();
  EXPECT_FALSE(player->ThinkEnable());
  EXPECT_FLOAT_EQ(player->Speed(), speed);
  // Taken again: the same object, the same id.
  Charactor* again = PlayerAt(3, {0, 0, -5});
  EXPECT_EQ(again, player);
  EXPECT_EQ(again->ID(), id);
  GameEvent::StartFight.Invoke();
  EXPECT_TRUE(again->ThinkEnable());
}

TEST_F(BattleSoldierTest, ShadowTakesAMapsColourOnlyOnceTheMapHasChanged) {
  Charactor* c = PlayerAt(3, {0, 0, -5});
  EXPECT_EQ(c->MapShadowIndex(), 0);
  EXPECT_EQ(c->Entity()->ShadowRenderer->color, gc->GetMapShadowColor(0));
  manager->ClearCharactor();
  // The map changes while the soldier is pooled, so the colour it wears when taken again shows
  // that reuse brings the shadow up to date.
  game().SetMapIndex(2);
  Charactor* again = PlayerAt(3, {0, 0, -5});
  // A newly made soldier could show the right colour without any refresh, so the test is worth
  // something only with the same object.
  ASSERT_EQ(again, c);
  EXPECT_EQ(c->MapShadowIndex(), 2);
  EXPECT_EQ(c->Entity()->ShadowRenderer->color, gc->GetMapShadowColor(2));
}

TEST_F(BattleSoldierTest, LevelSetsScaleHitPointsAttackAndSpeed) {
  Charactor* c = PlayerAt(6, {0, 0, -5});
  // Expected values are read from the constants instead of being written out, so rebalancing level
  // 6 does not break the test.
  const CharactorAttribute a = gc->GetCharAttrbute(6);
  EXPECT_EQ(c->FullHp(), a.Hp);
  EXPECT_EQ(c->HP(), a.Hp);
  EXPECT_EQ(c->Attack(), a.Attack);
  EXPECT_FLOAT_EQ(c->Speed(), a.Speed);
  EXPECT_EQ(c->Entity()->ModelTran->localScale(), Vector3(a.Scale, a.Scale, a.Scale));
  EXPECT_FLOAT_EQ(c->HpPercent(), 1.0f);
}

// ---- spawning and targeting

class BattleSpawnTest : public BattleTest {
 protected:
  // Stops ten frames into the countdown, while it still shows 10; the spawn records below rely on
  // that number.
  void SetUp() override {
    BattleTest::SetUp();
    manager->StartGame();
    Step(10);
    HoldBoard(true);
  }
  size_t Players() const { return manager->LivePlayerDict().size(); }
  // Runs the countdown out (the fight waits for the held board) and empties the field.
  void EndCountdown() {
    // The bound is 20 seconds of frames, so a countdown that never ends fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 60 * 20 && manager->CountDownEnable(); ++i) Step();
    // A fatal assertion leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(manager->FightStart());
    manager->ClearCharactor();
  }
  // Index of the pool, and so of the template, that holds the soldier; -1 if no player pool does.
  int PoolOf(const Charactor* c) const {
    for (size_t i = 0; i < manager->PlayerPoolList().size(); ++i)
      for (Charactor* o : manager->PlayerPoolList()[i])
        if (o == c) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(BattleSpawnTest, AMergeSpawnsFromTheStandardOrTheBestLevelSoFarWhicheverIsLower) {
  ASSERT_EQ(manager->SpawnStandard, 4);
  // The bar is the lower of 4 and the highest level merged so far. The second 2 passes because the
  // best is still 2; after the 3 another 2 fails; after the 4 a 3 fails; and the 5 leaves the bar
  // at 4, so the last 4 passes. Seven of the ten spawn.
  const std::pair<int, bool> merges[] = {{2, true}, {2, true},  {3, true},  {2, false}, {3, true},
                                         {4, true}, {3, false}, {2, false}, {5, true},  {4, true}};
  int spawned = 0;
  for (auto [level, spawns] : merges) {
    SCOPED_TRACE(level);
    manager->SpawnPlayer(level);
    spawned += spawns ? 1 : 0;
    EXPECT_EQ(Players(), static_cast<size_t>(spawned));
    EXPECT_EQ(Played("Merge"), spawned);
  }
  EXPECT_EQ(manager->MaxCharactorLevel(), 5);
  // Each spawn is recorded with the countdown shown and its level.
  const auto& recorded = manager->PlayerRoundSpawnData()->SpawnDataList;
  ASSERT_EQ(recorded.size(), static_cast<size_t>(spawned));
  // No frame passes between the merges, so the countdown still reads 10 for the first record and
  // for the last.
  EXPECT_EQ(recorded[0], (SpawnData{10, 2}));
  EXPECT_EQ(recorded.back(), (SpawnData{10, 4}));
}

TEST_F(BattleSpawnTest, IdsAreGivenOncePerPooledObject) {
  manager->SpawnPlayer(2);
  manager->SpawnPlayer(3);
  manager->SpawnEnemy(2);
  manager->SpawnEnemy(2);
  std::vector<int> ids;
  for (auto& [id, c] : manager->LivePlayerDict()) ids.push_back(id);
  for (auto& [id, c] : manager->LiveEnemyDict()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{1001, 1002, 2001, 2002}));
  manager->ClearCharactor();
  // Pools are kept per template, so the level 3 enemy cannot use either of the returned level 2
  // objects and gets the next free id, 2003.
  manager->SpawnEnemy(2);
  manager->SpawnEnemy(3);
  manager->SpawnEnemy(2);
  ids.clear();
  // The live list keeps the order of spawning, not of ids, which is why 2003 is expected between
  // 2001 and 2002.
  for (auto& [id, c] : manager->LiveEnemyDict()) ids.push_back(id);
  // The two level-2 objects come back with their ids; the first level-3 enemy is a new object.
  EXPECT_EQ(ids, (std::vector<int>{2001, 2003, 2002}));
}

TEST_F(BattleSpawnTest, TemplateFollowsTheLevelAndSpawnPointsTheCounter) {
  ASSERT_NO_FATAL_FAILURE(EndCountdown());  // deaths below must not start a round mid-countdown
  const size_t looks = manager->PlayerPoolList().size();
  ASSERT_EQ(looks, 3u);
  const size_t points = manager->SpawnPosition.size();
  for (size_t i = 0; i < points + 2; ++i) {
    // Levels begin at the spawn standard of 4 and rise, so no merge is turned away and the counter
    // advances on each pass.
    const int level = 4 + static_cast<int>(i);
    manager->SpawnPlayer(level);
    Charactor* c = manager->LivePlayerDict().back().second;
    // Three templates repeat from level 2 on: level 4 gives 2, level 5 gives 0, level 6 gives 1.
    EXPECT_EQ(PoolOf(c), (level - 2) % 3) << level;
    // The nine points are handed out in order; the tenth and eleventh soldiers find none left and
    // share point 0.
    const Vector3 expected = manager->SpawnPosition[i < points ? i : 0];
    EXPECT_EQ(c->transform().localPosition(), expected) << i;
    EXPECT_EQ(c->transform().parent(), manager->PlayerContainer);
  }
  // Deaths lower the counter: after three of the eleven, the next soldier takes point 8 again.
  for (int i = 0; i < 3; ++i) {
    Charactor* dead = manager->LivePlayerDict().front().second;
    // Damage equal to its hit points kills the soldier and removes it from the live list, so
    // front() is another one on the next pass.
    dead->OnAttack(dead->HP());
  }
  ASSERT_EQ(manager->PlayerSpawnCounter(), static_cast<int>(points) - 1);
  manager->SpawnPlayer(30);
  EXPECT_EQ(manager->LivePlayerDict().back().second->transform().localPosition(), manager->SpawnPosition[points - 1]);
}

TEST_F(BattleSpawnTest, AMergeAfterTheCountdownStillSpawnsAndIsRecordedAtZero) {
  ASSERT_NO_FATAL_FAILURE(EndCountdown());
  manager->SpawnPlayer(5);
  ASSERT_EQ(Players(), 1u);
  EXPECT_EQ(manager->PlayerRoundSpawnData()->SpawnDataList.back(), (SpawnData{0, 5}));
  Fight();
  EXPECT_TRUE(manager->LivePlayerDict().front().second->ThinkEnable());
}

TEST_F(BattleSpawnTest, RandomEnemiesStayAtLevelTwoUntilThePlayerHasSpawnedLevelFour) {
  gc->EnemySpawnProbility = {99};
  manager->StartGame();  // the chance is read at the start: 98 in 99
  ASSERT_EQ(manager->EnemySpawnProbility(), 98);
  manager->SpawnPlayer(3);
  // Forty draws at a 98 in 99 chance would almost surely show a higher level if one were allowed.
  for (int i = 0; i < 40; ++i) manager->RandomSpawnEnemy();
  std::set<int> levels;
  for (auto& [id, c] : manager->LiveEnemyDict()) levels.insert(c->Level());
  EXPECT_EQ(levels, std::set<int>{2});
  // Clears the first batch so that its level 2 enemies cannot count toward the second set.
  manager->ClearCharactor();
  manager->SpawnPlayer(6);
  for (int i = 0; i < 60; ++i) manager->RandomSpawnEnemy();
  levels.clear();
  for (auto& [id, c] : manager->LiveEnemyDict()) levels.insert(c->Level());
  EXPECT_EQ(levels, (std::set<int>{2, 3, 4, 5}));
}

TEST_F(BattleSpawnTest, NearestEnemyIsTheClosestAndATieGoesToTheOneMetFirst) {
  Charactor* left = EnemyAt(2, {-1, 0, 0});
  Charactor* right = EnemyAt(2, {1, 0, 0});
  Charactor* player = PlayerAt(2, {0, 0, 0});
  // Both enemies are one unit away; left was created first and wins the tie.
  EXPECT_EQ(manager->FindNearestEnemy(player), left);
  right->transform().SetPosition({0.9f, 0, 0});
  EXPECT_EQ(manager->FindNearestEnemy(player), right);
  // Height counts too.
  left->transform().SetPosition({-0.5f, 2, 0});
  // On the ground left would be nearer, 0.5 against 0.9, but with its height of 2 it is about 2.06
  // away.
  EXPECT_EQ(manager->FindNearestEnemy(player), right);
  EXPECT_EQ(manager->FindNearestEnemy(nullptr), nullptr);
  manager->ClearCharactor();
  Charactor* alone = PlayerAt(2, {0, 0, 0});
  EXPECT_EQ(manager->FindNearestEnemy(alone), nullptr);
}

TEST_F(BattleSpawnTest, ADeathRetargetsItsAttackersAndRaisesRoundWinWhileOneSideIsEmpty) {
  ASSERT_NO_FATAL_FAILURE(EndCountdown());
  Charactor* near = EnemyAt(2, {0, 0, 1});
  Charactor* far = EnemyAt(2, {0, 0, 4});
  Charactor* p1 = PlayerAt(2, {0, 0, 0});
  Charactor* p2 = PlayerAt(2, {0.5f, 0, 0});
  ASSERT_EQ(p1->Target(), near);
  // From x = 0.5 the near enemy is about 1.12 away and the far one about 4.03, so both players
  // share a target and one death has to retarget two attackers.
  ASSERT_EQ(p2->Target(), near);
  near->OnAttack(near->HP());
  EXPECT_EQ(p1->Target(), far);
  EXPECT_EQ(p2->Target(), far);
  EXPECT_EQ(manager->EnemySpawnCounter(), 1);
  EXPECT_EQ(events.roundWins, 0);
  far->OnAttack(far->HP());
  EXPECT_EQ(p1->Target(), nullptr);
  EXPECT_EQ(events.roundWins, 1);
  // A player's death raises the event too, because the enemy side is still empty and p2 still
  // lives; the round number stays the same until both sides are empty.
  p1->OnAttack(p1->HP());
  EXPECT_EQ(events.roundWins, 2);
  EXPECT_EQ(manager->Round, 1);
  // The last death of the round starts the next one.
  p2->OnAttack(p2->HP());
  EXPECT_EQ(events.roundWins, 2);
  EXPECT_EQ(manager->Round, 2);
  EXPECT_EQ(manager->PlayerSpawnCounter(), 0);
  EXPECT_EQ(manager->EnemySpawnCounter(), 0);
}

TEST_F(BattleSpawnTest, NothingSpawnsWhileNoGameRuns) {
  manager->ExitGame();
  // Level 5 would pass the spawn standard, so the stopped game is what holds the spawn back.
  manager->SpawnPlayer(5);
  manager->SpawnEnemy(5);
  EXPECT_TRUE(manager->LivePlayerDict().empty());
  EXPECT_TRUE(manager->LiveEnemyDict().empty());
  EXPECT_EQ(Played("Merge"), 0);
}

TEST_F(BattleSpawnTest, LevelsBelowTwoStillFindATemplate) {
  manager->SpawnPlayer(1);
  manager->SpawnEnemy(0);
  ASSERT_EQ(Players(), 1u);
  // In C++ (1 - 2) % 3 is -1, which is no valid index; the expected template is the last of the
  // three, as if the cycle ran on below level 2.
  EXPECT_EQ(PoolOf(manager->LivePlayerDict().front().second), 2);
  EXPECT_EQ(manager->LiveEnemyDict().size(), 1u);
}

}  // namespace
}  // namespace sl
