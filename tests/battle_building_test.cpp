// Bases, their health bars, the soldier bar, and the battle's particle
// effects: base hits and the events they raise, the bars' scales, the
// reuse of effects once more than PoolCount of a kind are out.
#include <algorithm>
#include <cmath>

#include "battle/BaseReaction.h"
#include "battle/CharactorHp.h"
#include "battle/PlayerHp.h"
#include "platform/TextMesh.h"
#include "tests/battle_fixture.h"

namespace sl {
namespace {

using test::BattleTest;

// Collects what the bases raise, as pairs of side and value in the order raised, so a test can
// compare a whole sequence at once. StartGame adds entries too, so a test about later hits clears
// the list first.
class BattleBuildingTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // Listening has to come after BattleTest::SetUp, which begins by clearing every GameEvent
    // listener. The lambdas capture this; the base TearDown clears them again before the fixture
    // is destroyed.
    GameEvent::BuildingHpChange.Add(this, [this](CampType camp, int hp) { hpEvents.push_back({camp, hp}); });
    GameEvent::BuildingMaxHpChange.Add(this, [this](CampType camp, int hp) { maxEvents.push_back({camp, hp}); });
  }
  // The manager's PlayerHp and EnemyHp are the bars' game objects; the component that shares the
  // name sits on them and is looked up here.
  sl::PlayerHp& Bar(CampType camp) {
    return *(camp == CampType::Player ? manager->PlayerHp : manager->EnemyHp)->GetComponent<sl::PlayerHp>();
  }
  static float ScaleX(GameObject* obj) { return obj->localScale().x; }

  std::vector<std::pair<CampType, int>> hpEvents, maxEvents;
};

TEST_F(BattleBuildingTest, GameStartSetsBothBasesPlayerFirstFromTheirFormulas) {
  // StartGame reads the play count before raising it, so the enemy's formula below gets 2, not 3.
  game().SetPlayCount(2);
  game().SetPlayerLevel(4);
  manager->StartGame();
  const int player = gc->GetPlayerHp(4), enemy = gc->GetEnemyHp(2, 4);
  // Comparing vectors checks order and count as well: one event per base, the player's first.
  EXPECT_EQ(maxEvents, (std::vector<std::pair<CampType, int>>{{CampType::Player, player}, {CampType::Enemy, enemy}}));
  EXPECT_EQ(hpEvents, (std::vector<std::pair<CampType, int>>{{CampType::Player, player}, {CampType::Enemy, enemy}}));
  EXPECT_EQ(manager->PlayerBuilding->Hp(), player);
  EXPECT_EQ(manager->EnemyBuilding->MaxHp(), enemy);
  EXPECT_EQ(Bar(CampType::Player).MaxHp(), player);
  EXPECT_EQ(Bar(CampType::Enemy).Hp(), enemy);
}

TEST_F(BattleBuildingTest, HitsLowerTheBaseBelowZeroButAreAnnouncedAsZero) {
  gc->PlayerMinHp = 200;
  gc->PlayerLevelHp = 20;
  gc->PlayerMaxHp = 1000;
  game().SetPlayerLevel(5);  // 200 + 20 * 5 = 300 hit points
  manager->StartGame();
  ASSERT_EQ(manager->PlayerBuilding->Hp(), 300);
  // Drops the event with which StartGame announced the full 300.
  hpEvents.clear();
  manager->PlayerBuilding->OnAttack(120);
  manager->PlayerBuilding->OnAttack(120);
  EXPECT_EQ(events.fails, 0);
  // 300 - 120 - 120 leaves 60, so this third hit crosses zero and reaches -60. The loss is raised
  // inside the hit, with no frame stepped.
  manager->PlayerBuilding->OnAttack(120);
  EXPECT_EQ(events.fails, 1);
  EXPECT_EQ(manager->PlayerBuilding->Hp(), -60);
  manager->PlayerBuilding->OnAttack(120);  // after the end: only the hit points and the event
  EXPECT_EQ(manager->PlayerBuilding->Hp(), -180);
  EXPECT_EQ(events.fails, 1);
  EXPECT_EQ(hpEvents,
            (std::vector<std::pair<CampType, int>>{
                {CampType::Player, 180}, {CampType::Player, 60}, {CampType::Player, 0}, {CampType::Player, 0}}));
}

TEST_F(BattleBuildingTest, AHitLeavingExactlyZeroEndsTheGame) {
  struct Case {
    CampType camp;
    bool won;
  };
  // The order matters: the enemy base falls first, so WinCount is already 1 when the player's base
  // falls, and must still be 1 after that.
  for (Case c : {Case{CampType::Enemy, true}, Case{CampType::Player, false}}) {
    SCOPED_TRACE(static_cast<int>(c.camp));
    manager->StartGame();
    Building& base = c.camp == CampType::Enemy ? *manager->EnemyBuilding : *manager->PlayerBuilding;
    // Leaves exactly 1 point, so the next hit lands on 0 itself. This catches an end test written
    // as "below zero".
    base.OnAttack(base.Hp() - 1);
    EXPECT_FALSE(manager->GamePause);
    base.OnAttack(1);
    EXPECT_EQ(base.Hp(), 0);
    EXPECT_TRUE(manager->GamePause);
    EXPECT_EQ(manager->WinCount(), 1);  // the win came first; a loss does not count
    // 130 frames are a little over 2 s. A win is announced after 90 frames and the late call of a
    // loss comes after 120, so both are done before the next game starts.
    Step(130);
  }
  EXPECT_EQ(events.successes, 1);
  EXPECT_EQ(events.fails, 1);
}

TEST_F(BattleBuildingTest, BarsShowTheFullAndTheEmptyPartAsScales) {
  // With nothing added per level the base has 3 points at whatever level the player is, which
  // gives scales in thirds.
  gc->PlayerMinHp = 3;
  gc->PlayerLevelHp = 0;
  manager->StartGame();
  sl::PlayerHp& bar = Bar(CampType::Player);
  ASSERT_EQ(bar.MaxHp(), 3);
  EXPECT_TRUE(bar.FillHp->activeSelf());
  EXPECT_FALSE(bar.EmptyHp->activeSelf());
  manager->PlayerBuilding->OnAttack(2);  // 1 of 3
  EXPECT_TRUE(bar.FillHp->activeSelf());
  EXPECT_TRUE(bar.EmptyHp->activeSelf());
  // The two parts share the width: 1 of 3 points left gives 1/3 full and 2/3 empty, together 1.
  EXPECT_FLOAT_EQ(ScaleX(bar.FillHp), 1.0f / 3);
  EXPECT_FLOAT_EQ(ScaleX(bar.EmptyHp), 2.0f / 3);
  EXPECT_EQ(bar.FillHp->localScale().y, 1);
  // The base goes from 1 to -4, but the event carries 0, and that is what the bar stores.
  manager->PlayerBuilding->OnAttack(5);  // below 0: shown as empty
  EXPECT_EQ(bar.Hp(), 0);
  EXPECT_FALSE(bar.FillHp->activeSelf());
  EXPECT_TRUE(bar.EmptyHp->activeSelf());
  EXPECT_FLOAT_EQ(ScaleX(bar.EmptyHp), 1);
  // A new game fills it again.
  manager->StartGame();
  EXPECT_TRUE(bar.FillHp->activeSelf());
  EXPECT_FALSE(bar.EmptyHp->activeSelf());
  EXPECT_FLOAT_EQ(ScaleX(bar.FillHp), 1);
  // The hidden empty part has scale 1 as well, so its active flag, not its width, tells that the
  // bar is full.
  EXPECT_FLOAT_EQ(ScaleX(bar.EmptyHp), 1);
}

TEST_F(BattleBuildingTest, ABarGoingFromFullToZeroInOneHitShowsNothingOfEitherPart) {
  manager->StartGame();
  sl::PlayerHp& bar = Bar(CampType::Enemy);
  // From full, the empty part has not been switched on yet, and a hit straight to zero does not
  // switch it on. In the test above an earlier partial hit had already shown it.
  manager->EnemyBuilding->OnAttack(manager->EnemyBuilding->Hp() + 10);
  EXPECT_FALSE(bar.FillHp->activeSelf());
  EXPECT_FALSE(bar.EmptyHp->activeSelf());
}

TEST_F(BattleBuildingTest, ABarIgnoresTheOtherSideAndListensOnlyWhileEnabled) {
  manager->StartGame();
  sl::PlayerHp& bar = Bar(CampType::Player);
  const int full = bar.Hp();
  manager->EnemyBuilding->OnAttack(10);
  EXPECT_EQ(bar.Hp(), full);
  EXPECT_FALSE(bar.EmptyHp->activeSelf());
  EXPECT_FLOAT_EQ(ScaleX(bar.FillHp), 1);
  // Switched off it keeps its values; switched on it shows full again until the next event.
  manager->PlayerHp->SetActive(false);
  // The base loses 10 here while the bar is not listening, so the two disagree until the next
  // event.
  manager->PlayerBuilding->OnAttack(10);
  EXPECT_EQ(bar.Hp(), full);
  manager->PlayerHp->SetActive(true);
  EXPECT_EQ(bar.Hp(), full);
  manager->PlayerBuilding->OnAttack(10);
  // The event carries the hit points left, not the damage, so one event makes up for the missed
  // hit: 10 unseen and 10 now.
  EXPECT_EQ(bar.Hp(), full - 20);
}

TEST_F(BattleBuildingTest, BarsWriteTheirHitPointsTheLevelAndFlashWhileLow) {
  // Set before StartGame, after which the level text is expected to show it.
  game().SetPlayerLevel(3);
  manager->StartGame();
  sl::PlayerHp& player = Bar(CampType::Player);
  sl::PlayerHp& enemy = Bar(CampType::Enemy);
  ASSERT_NE(player.HpText, nullptr);
  ASSERT_NE(enemy.HpText, nullptr);
  ASSERT_NE(player.LevelText, nullptr);
  EXPECT_EQ(enemy.LevelText, nullptr) << "the level is the player's";
  EXPECT_EQ(player.LevelText->text, "Lv 3");
  EXPECT_EQ(player.HpText->text, std::to_string(manager->PlayerBuilding->MaxHp()));
  EXPECT_EQ(enemy.HpText->text, std::to_string(manager->EnemyBuilding->MaxHp()));
  // The bar's fill colours over a second: steady when healthy, pulsing when low.
  auto colours = [&](sl::PlayerHp& bar) {
    std::vector<Color> seen;
    // 15 samples, 4 frames apart, cover 60 frames or one second.
    for (int i = 0; i < 60; i += 4) {
      Step(4);
      seen.push_back(bar.FillSprite->color);
    }
    return seen;
  };
  // Exact equality with the first sample: a steady bar must not drift even slightly.
  auto steady = [](const std::vector<Color>& seen) {
    return std::all_of(seen.begin(), seen.end(), [&](Color c) { return c == seen.front(); });
  };
  Building& base = *manager->PlayerBuilding;
  const Color fill = player.FillSprite->color;
  // Integer division rounds the damage down, so at least half is left: of 101 points, 50 go and 51
  // stay.
  base.OnAttack(base.MaxHp() / 2);
  EXPECT_EQ(player.HpText->text, std::to_string(base.Hp()));
  EXPECT_FALSE(player.IsLow());
  EXPECT_TRUE(steady(colours(player)));
  // The damage is worked out from the current hit points so that MaxHp / 5 remains. With a maximum
  // of 300, 150 are left after the first hit, 90 go and 60 stay.
  base.OnAttack(base.Hp() - base.MaxHp() / 5);  // a fifth left
  EXPECT_EQ(player.HpText->text, std::to_string(base.MaxHp() / 5));
  EXPECT_TRUE(player.IsLow());
  EXPECT_FALSE(steady(colours(player)));
  EXPECT_TRUE(steady(colours(enemy))) << "the other side's bar is full";
  // Below zero the number says 0; a new game brings the steady full bar back.
  base.OnAttack(base.Hp() + 50);
  EXPECT_EQ(player.HpText->text, "0");
  game().SetPlayerLevel(4);
  manager->StartGame();
  EXPECT_EQ(player.LevelText->text, "Lv 4");
  EXPECT_TRUE(steady(colours(player)));
  EXPECT_EQ(player.FillSprite->color, fill);
}

TEST_F(BattleBuildingTest, AHitBaseShakesAndShowsTheDamageAndTheFallenBaseBreaksTillTheNextGame) {
  manager->StartGame();
  struct Case {
    CampType camp;
    const char* name;
  };
  // The second case needs the StartGame at the end of the first, since the fallen enemy base has
  // ended that game.
  for (const Case c : {Case{CampType::Enemy, "EnemyBase"}, Case{CampType::Player, "PlayerBase"}}) {
    SCOPED_TRACE(c.name);
    GameObject* fort = manager->gameObject().Find(c.name);
    ASSERT_NE(fort, nullptr);
    auto* reaction = fort->GetComponent<BaseReaction>();
    ASSERT_NE(reaction, nullptr);
    ASSERT_EQ(reaction->Camp, c.camp);
    ASSERT_NE(reaction->DamageText, nullptr);
    Building& base = c.camp == CampType::Player ? *manager->PlayerBuilding : *manager->EnemyBuilding;
    // Position and colour are taken before the first hit, as the state the base must return to
    // exactly.
    const Vector3 home = fort->localPosition();
    const SpriteRenderer* wall = fort->GetChild(0)->GetComponent<SpriteRenderer>();
    const Color wallColor = wall->color;
    EXPECT_TRUE(reaction->DamageText->text.empty());

    base.OnAttack(40);
    base.OnAttack(25);  // close together: one number
    // 40 + 25 = 65: the second hit adds to the number still showing. The text is already there
    // before a frame has passed.
    EXPECT_EQ(reaction->DamageText->text, "-65");
    Step();
    EXPECT_EQ(wall->color.r, wallColor.r);
    EXPECT_LT(wall->color.g, wallColor.g * 0.8f) << "the hit reddens it";
    const float textY = reaction->DamageText->transform().position().y;
    float moved = 0;
    // Takes the largest offset over a quarter of a second, because a shaking base may be close to
    // home in a single frame.
    for (int i = 0; i < 15; ++i) {
      Step();
      moved = std::max(moved, (fort->localPosition() - home).magnitude());
    }
    EXPECT_GT(moved, 0.05f) << "the base shakes";
    EXPECT_GT(reaction->DamageText->transform().position().y, textY) << "the number rises";
    StepSeconds(1);
    // Exact equality: offsets left over from the shake would add up hit after hit and let the base
    // wander.
    EXPECT_EQ(fort->localPosition(), home) << "and then stands still";
    EXPECT_EQ(wall->color, wallColor);
    EXPECT_TRUE(reaction->DamageText->text.empty());
    EXPECT_FALSE(reaction->Broken());

    // The deciding hit breaks it: lower, tilted and darker, and it stays so.
    base.OnAttack(base.Hp());
    // Broken is set within the hit, while the sinking, tilting and darkening are checked after a
    // second.
    EXPECT_TRUE(reaction->Broken());
    StepSeconds(1);
    EXPECT_LT(fort->localScale().y, 0.6f);
    EXPECT_GT(std::fabs(fort->localRotation().z), 0.02f);
    EXPECT_LT(wall->color.r + wall->color.g + wall->color.b, 0.7f * (wallColor.r + wallColor.g + wallColor.b));
    // No frame is stepped after this, so the new game must restore the base at once and not by
    // easing back.
    manager->StartGame();
    EXPECT_FALSE(reaction->Broken());
    EXPECT_EQ(fort->localScale(), Vector3::one());
    EXPECT_EQ(wall->color, wallColor);
    EXPECT_EQ(fort->localPosition(), home);
  }
}

TEST_F(BattleBuildingTest, SoldierBarScalesOnlyItsWidth) {
  mScene->BeginBuild();  // wired before it wakes, as a template would
  GameObject& obj = mScene->CreateObject("Bar");
  GameObject& part = obj.AddChild("Part");
  // Three different values, so that a mixed-up axis shows.
  part.SetLocalScale({2, 0.5f, 3});
  auto& bar = obj.AddComponent<CharactorHp>();
  bar.HpTran = &part;
  mScene->EndBuild();  // wakes it: it remembers the full size
  bar.UpdateHp(0.25f);
  // The fraction replaces the width and does not multiply it: 0.25, not 2 * 0.25 = 0.5. Height and
  // depth keep their values.
  EXPECT_EQ(part.localScale(), Vector3(0.25f, 0.5f, 3));
  bar.UpdateHp(1);
  EXPECT_EQ(part.localScale(), Vector3(1, 0.5f, 3));
}

// ---- particle effects

class BattleParticleTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The particle manager exists only after the base SetUp. A small pool lets five plays reach
    // the limit of PoolCount + 1.
    particles->PoolCount = 4;
  }
  // Built effects become children of GameField, so this count grows when one is created and stays
  // the same when one is reused.
  int Built() const { return particles->GameField->childCount(); }
};

TEST_F(BattleParticleTest, EffectsAreBuiltUpToPoolCountPlusOneThenTheOldestHalfIsReused) {
  std::vector<ParticleSystem*> played;
  // None comes back during these five plays, so played lists the effects from oldest to newest.
  for (int i = 0; i < 5; ++i) {
    particles->PlayEnemyParticle({static_cast<float>(i), 0, 0});
    played.push_back(particles->UsingDeathParticle.back());
  }
  EXPECT_EQ(Built(), 5);
  // Play 6: the two oldest come back and the oldest of them is used at the new place.
  particles->PlayPlayerParticle({9, 0, 9});
  EXPECT_EQ(Built(), 5);
  EXPECT_EQ(particles->UsingDeathParticle.back(), played[0]);
  EXPECT_EQ(played[0]->transform().position(), Vector3(9, 0, 9));
  // Half of the five out, rounded down, is 2: played[0] and played[1] come back, the first is used
  // at once and the second waits.
  ASSERT_EQ(particles->DeathParticle.size(), 1u);
  EXPECT_EQ(particles->DeathParticle.front(), played[1]);
  // Play 7 takes the other; play 8 takes back the two oldest still out.
  particles->PlayEnemyParticle({});
  EXPECT_EQ(particles->UsingDeathParticle.back(), played[1]);
  particles->PlayEnemyParticle({});
  // After play 7 the order out is 2, 3, 4, 0, 1 with none waiting, so play 8 takes back 2 and 3
  // and uses 2. A reused effect has moved to the end of the queue.
  EXPECT_EQ(particles->UsingDeathParticle.back(), played[2]);
  EXPECT_EQ(particles->DeathParticle.front(), played[3]);
  EXPECT_EQ(Built(), 5);
  EXPECT_EQ(particles->DeathParticle.size() + particles->UsingDeathParticle.size(), 5u);
  // Played first in play 1 and again in play 6.
  EXPECT_EQ(played[0]->playCount(), 2);
}

TEST_F(BattleParticleTest, FightEffectsPlayTwoUnitsHigherAndKeepTheirOwnPool) {
  particles->PlayFightParticle({1, 0, 3});
  ASSERT_EQ(particles->UsingFightParticle.size(), 1u);
  ParticleSystem* hit = particles->UsingFightParticle.front();
  EXPECT_EQ(hit->transform().position(), Vector3(1, 2, 3));
  EXPECT_TRUE(hit->isPlaying());
  EXPECT_EQ(hit->kind, "hit");
  EXPECT_TRUE(particles->UsingDeathParticle.empty());
  particles->PlayPlayerParticle({});
  EXPECT_EQ(particles->UsingDeathParticle.front()->kind, "death");
}

TEST_F(BattleParticleTest, WinEffectsAllPlayWhereTheyStand) {
  // Without this guard an empty array would let the loop below pass with nothing checked, and the
  // access to element 0 would be invalid.
  ASSERT_FALSE(particles->WinParticleArray.empty());
  const Vector3 at = particles->WinParticleArray[0]->transform().position();
  particles->PlayWinParticle();
  for (ParticleSystem* win : particles->WinParticleArray) EXPECT_TRUE(win->isPlaying());
  EXPECT_EQ(particles->WinParticleArray[0]->transform().position(), at);
  // The win effects are part of the scene, so playing them builds nothing under GameField.
  EXPECT_EQ(Built(), 0);
}

}  // namespace
}  // namespace sl
