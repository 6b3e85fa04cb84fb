// Object pools: which object is handed out, growth and naming, release of
// all, state queries, the pooled component's hooks and wake-up, destroyed
// objects, the vector queues, and no heap use once a pool is at its peak.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "core/ParamPool.h"
#include "core/Pooling.h"
#include "core/PoolingObject.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "tests/AllocationCounter.h"

namespace sl {
namespace {

// A part of the template's visuals.
struct Body : Component {
  // Lets the Tile on the parent object tell whether this part woke before it did.
  bool awoken = false;
  void Awake() override { awoken = true; }
};

// The pooled component: records its hooks and what it found when it woke.
struct Tile : PoolingObject {
  // Counts of hook calls and of BlockMove raises received; the tests compare them exactly, so a
  // hook that runs twice shows up.
  int awakes = 0, collects = 0, releases = 0, moves = 0;
  bool sawBody = false, bodyAwokeFirst = false;
  std::string nameAtAwake;
  void Awake() override {
    ++awakes;
    // Kept as a copy because the test needs the name at this moment: the pool must have renamed
    // the object before the component wakes.
    nameAtAwake = gameObject().name();
    GameObject* body = gameObject().Find("Body");
    sawBody = body && body->GetComponent<Body>();
    // sawBody is tested first, so a missing child or component gives false instead of a null
    // dereference.
    bodyAwokeFirst = sawBody && body->GetComponent<Body>()->awoken;
  }
  void OnCollect() override {
    ++collects;
    // Paired with the Remove in OnRelease under the same object and handler, so a tile hears
    // BlockMove only between being collected and being released.
    GameEvent::BlockMove.Add(this, &Tile::DoMove);
    PoolingObject::OnCollect();
  }
  void OnRelease() override {
    ++releases;
    // May run for a tile that is already idle, as ReleaseAll releases those again; the event
    // ignores a removal that finds no entry.
    GameEvent::BlockMove.Remove(this, &Tile::DoMove);
    PoolingObject::OnRelease();
  }
  void DoMove() { ++moves; }
};

// Builds the visuals only, without a Tile: the pool adds that component itself. The pool is given
// this function and calls it for new objects, whose name then becomes their number.
GameObject& TileTemplate(GameObject& parent) {
  GameObject& root = parent.AddChild("TileTemplate");
  root.AddChild("Body").AddComponent<Body>();
  return root;
}

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameEvent::ClearAllForTesting();
    scene.MakeCurrent();
    scene.Load();
    container = &scene.CreateObject("Container");
  }
  // Tiles still in use are subscribed to the global events. They are cleared here, before the
  // fixture's scene is destroyed, so no entry for a dead tile reaches the next test.
  void TearDown() override { GameEvent::ClearAllForTesting(); }

  // Names of the pool's objects in list order ("-" for an empty slot).
  static std::vector<std::string> Names(const Pooling<Tile>& rPool) {
    std::vector<std::string> names;
    for (Tile* t : rPool) names.push_back(t ? t->gameObject().name() : "-");
    return names;
  }
  // Turns pointers into list positions, keeping the order of rObjects. An object that is not in
  // the pool adds no index, so the comparison fails on length.
  static std::vector<size_t> Indexes(const Pooling<Tile>& rPool, const std::vector<Tile*>& rObjects) {
    std::vector<size_t> out;
    for (Tile* t : rObjects)
      for (size_t i = 0; i < rPool.size(); ++i)
        if (rPool[i] == t) out.push_back(i);
    return out;
  }

  // Members are destroyed in reverse order, so the pool goes first and the scene, with the pooled
  // objects, after it.
  Scene scene;
  GameObject* container = nullptr;
  Pooling<Tile> pool;
};

TEST_F(PoolTest, StartsEmptyAndGrowsOnDemandNamingObjectsByCount) {
  pool.Initialize(TileTemplate, container);
  EXPECT_TRUE(pool.empty());
  std::vector<Tile*> created;
  // The callback runs while the new object is still idle, before Collect marks it as in use.
  pool.OnObjectCreationCallBack.Add(&created, [&](Tile* t) {
    EXPECT_FALSE(t->isUsing());
    created.push_back(t);
  });
  Tile* a = pool.Collect();
  Tile* b = pool.Collect();
  Tile* c = pool.Collect();
  EXPECT_EQ(Names(pool), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(created, (std::vector<Tile*>{a, b, c}));
  for (Tile* t : {a, b, c}) {
    EXPECT_TRUE(t->isUsing());
    EXPECT_TRUE(t->gameObject().activeSelf());
    EXPECT_EQ(t->gameObject().parent(), container);
  }
}

TEST_F(PoolTest, TheAddedComponentWakesOnceWithTheWholeTreeInPlace) {
  pool.Initialize(TileTemplate, container);
  Tile* t = pool.Collect();
  EXPECT_EQ(t->awakes, 1);
  EXPECT_TRUE(t->sawBody);
  EXPECT_TRUE(t->bodyAwokeFirst);
  // "0" and not "TileTemplate": the renaming comes before the wake-up.
  EXPECT_EQ(t->nameAtAwake, "0");
  pool.Release(t);
  // The only object is idle, so this returns the same tile, and reuse must not wake it a second
  // time.
  pool.Collect();
  EXPECT_EQ(t->awakes, 1);
}

TEST_F(PoolTest, CollectHandsOutTheFirstIdleObject) {
  pool.Initialize(TileTemplate, container);
  for (int i = 0; i < 4; ++i) pool.Collect();
  pool.Release(pool[3]);
  pool.Release(pool[0]);
  // The position in the list decides, not the order of release: 3 was returned first, yet 0 is
  // handed out first.
  EXPECT_EQ(pool.Collect(), pool[0]);
  EXPECT_EQ(pool.Collect(), pool[3]);
  Tile* fresh = pool.Collect();  // none idle: a new one named by the previous count
  ASSERT_EQ(pool.size(), 5u);
  EXPECT_EQ(fresh, pool[4]);
  EXPECT_EQ(fresh->gameObject().name(), "4");
}

TEST_F(PoolTest, InitializeMakesObjectsInTheRequestedStateAndForgetsEarlierOnes) {
  pool.Initialize(3, TileTemplate, container, false);
  EXPECT_EQ(Names(pool), (std::vector<std::string>{"0", "1", "2"}));
  for (Tile* t : pool) {
    EXPECT_FALSE(t->isUsing());
    EXPECT_FALSE(t->gameObject().activeSelf());
  }
  Tile* old = pool[0];
  // Starts a new list, with numbering from 0 again. The three earlier objects are neither
  // destroyed nor released; the pool just no longer knows them.
  pool.Initialize(2, TileTemplate, container, true);
  ASSERT_EQ(pool.size(), 2u);
  EXPECT_EQ(Names(pool), (std::vector<std::string>{"0", "1"}));
  for (Tile* t : pool) EXPECT_TRUE(t->isUsing() && t->gameObject().activeSelf());
  EXPECT_FALSE(old->isUsing()) << "a forgotten object is left as it was";
  // Three forgotten objects and two new ones, all still under the container.
  EXPECT_EQ(container->childCount(), 5);
}

TEST_F(PoolTest, WithEveryObjectInUseTheFullPoolGrowsOrRefuses) {
  pool.Initialize(2, TileTemplate, container, true);
  pool.createMoreIfNeeded = false;
  // With growth switched off, Collect returns null when nothing is idle, so callers that clear the
  // flag must check the result.
  EXPECT_EQ(pool.Collect(), nullptr);
  EXPECT_EQ(pool.size(), 2u);
  pool.createMoreIfNeeded = true;
  Tile* t = pool.Collect();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->gameObject().name(), "2");
}

TEST_F(PoolTest, ReleaseAllReturnsEveryObjectAndReuseStartsAtTheFront) {
  pool.Initialize(TileTemplate, container);
  for (int i = 0; i < 4; ++i) pool.Collect();
  pool.Release(pool[2]);
  pool.ReleaseAll();
  for (Tile* t : pool) {
    EXPECT_FALSE(t->isUsing());
    EXPECT_FALSE(t->gameObject().activeSelf());
  }
  // One release from the direct call and one from ReleaseAll, so OnRelease has to tolerate an
  // object that is already idle.
  EXPECT_EQ(pool[2]->releases, 2) << "idle objects are released again";
  EXPECT_EQ(pool.Collect(), pool[0]);
}

TEST_F(PoolTest, GetAllWithStateListsObjectsInListOrder) {
  pool.Initialize(5, TileTemplate, container, false);
  for (int i = 0; i < 3; ++i) pool.Collect();
  EXPECT_EQ(Indexes(pool, pool.GetAllWithState(true)), (std::vector<size_t>{0, 1, 2}));
  // Only the flag of object 1 changes, not its place, so it leaves the first list and appears at
  // the front of the second.
  pool.Release(pool[1]);
  EXPECT_EQ(Indexes(pool, pool.GetAllWithState(true)), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(Indexes(pool, pool.GetAllWithState(false)), (std::vector<size_t>{1, 3, 4}));
}

TEST_F(PoolTest, CollectPlacesTheObjectUnderTheGivenOrDefaultParent) {
  container->SetLocalPosition({10, 0, 0});
  GameObject& other = scene.CreateObject("Other");
  other.SetLocalPosition({0, 5, 0});
  // The vector is the default local position, used by a Collect that names no position.
  pool.Initialize(0, TileTemplate, container, Vector3{1, 1, 1}, false);

  Tile* atDefault = pool.Collect();
  EXPECT_EQ(atDefault->gameObject().localPosition(), (Vector3{1, 1, 1}));

  Tile* local = pool.Collect(&other, Vector3{2, 3, 4}, true);
  EXPECT_EQ(local->gameObject().parent(), &other);
  EXPECT_EQ(local->gameObject().localPosition(), (Vector3{2, 3, 4}));

  pool.Release(local);
  // A null parent means the pool's container, even though this tile was last under another object.
  // With false the position is in world space: (12, 3, 4) less the container's (10, 0, 0) gives
  // the local (2, 3, 4).
  Tile* world = pool.Collect(nullptr, Vector3{12, 3, 4}, false);
  EXPECT_EQ(world, local);
  EXPECT_EQ(world->gameObject().parent(), container);
  EXPECT_EQ(world->gameObject().position(), (Vector3{12, 3, 4}));
  EXPECT_EQ(world->gameObject().localPosition(), (Vector3{2, 3, 4}));
}

TEST_F(PoolTest, HooksRunTheDerivedStepsAndSubscribeOnlyWhileInUse) {
  pool.Initialize(TileTemplate, container);
  Tile* a = pool.Collect();
  Tile* b = pool.Collect();
  EXPECT_EQ(a->collects, 1);
  GameEvent::BlockMove.Invoke();
  pool.Release(b);
  EXPECT_EQ(b->releases, 1);
  EXPECT_FALSE(b->isUsing());
  EXPECT_FALSE(b->gameObject().activeSelf());
  GameEvent::BlockMove.Invoke();
  // Tile a was in use for both raises, b only for the first.
  EXPECT_EQ(a->moves, 2);
  EXPECT_EQ(b->moves, 1) << "a returned object does not react";
  pool.Release(b);  // twice: the second unsubscribe finds nothing
  pool.Release(nullptr);
  // The one entry left belongs to a; the repeated release of b did not take it off.
  EXPECT_EQ(GameEvent::BlockMove.count(), 1u);
}

TEST_F(PoolTest, ADestroyedObjectLeavesAnEmptySlotThatIsNeverHandedOut) {
  pool.Initialize(TileTemplate, container);
  Tile* doomed = pool.Collect();
  pool.Collect();
  pool.Release(doomed);
  scene.Destroy(&doomed->gameObject());
  // The slot is looked at only after a step, once the destruction has been carried out.
  scene.Step(1.0f / 60);
  // The slot stays in the list as null, so the other objects keep their indexes.
  EXPECT_EQ(Names(pool), (std::vector<std::string>{"-", "1"}));
  pool.ReleaseAll();
  // The empty slot counts neither as idle nor as in use.
  EXPECT_EQ(pool.GetAllWithState(false).size(), 1u);
  Tile* next = pool.Collect();
  EXPECT_EQ(next, pool[1]);
  Tile* grown = pool.Collect();
  // Names come from the length of the list, empty slots included. Counting live objects would give
  // a second "1".
  EXPECT_EQ(grown->gameObject().name(), "2");
}

TEST_F(PoolTest, PoolsMayBeMovedOrGoAwayBeforeTheirObjects) {
  std::vector<Pooling<Tile>> pools;
  pools.emplace_back().Initialize(TileTemplate, container);
  Tile* first = pools[0].Collect();
  pools.emplace_back().Initialize(TileTemplate, container);  // moves pools[0]
  scene.Destroy(&first->gameObject());
  scene.Step(1.0f / 60);
  // The destroyed tile has to clear its slot in the pool at its new place, so the link between
  // them must follow the move.
  EXPECT_EQ(pools[0][0], nullptr);
  {
    Pooling<Tile> shortLived;
    shortLived.Initialize(TileTemplate, container);
    shortLived.Collect();
  }
  // Destroying the container takes its children along. The tile's pool no longer exists, and the
  // test passes if nothing touches it.
  scene.Destroy(container);  // the short-lived pool's object goes after its pool
  scene.Step(1.0f / 60);
  SUCCEED();
}

TEST_F(PoolTest, CollectAndReleaseUseNoHeapOnceThePoolIsAtItsPeak) {
  if (!test::AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  pool.Initialize(TileTemplate, container);
  std::vector<Tile*> inUse;
  inUse.reserve(8);
  for (int i = 0; i < 8; ++i) inUse.push_back(pool.Collect());
  // First-frame work happens here so that it does not fall into the counted part.
  scene.Step(1.0f / 60);  // every object has had its first frame (and Start)
  pool.ReleaseAll();
  // Clearing keeps the reserved capacity, so the pushes in the counted loop do not allocate.
  inUse.clear();
  test::AllocationCounter allocations;
  for (int round = 0; round < 50; ++round) {
    // Hand out and return in a shifting pattern, as tiles and soldiers come and go.
    for (int i = 0; i < 8; ++i) inUse.push_back(pool.Collect(nullptr, Vector3{float(i), 0, 0}));
    // Round 3 returns tiles 3, 5 and 7, round 7 only tile 7, so the raise below meets a changing
    // set of subscribers. ReleaseAll then returns the rest and the idle ones again.
    for (int i = round % 8; i < 8; i += 2) pool.Release(inUse[size_t(i)]);
    GameEvent::BlockMove.Invoke();
    pool.ReleaseAll();
    inUse.clear();
  }
  EXPECT_EQ(allocations.Stop(), 0u);
}

// The queues are static and shared, so values left by one test would be handed out in the next
// unless they are cleared.
class ParamPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ParamPool::ClearAllForTesting(); }
  void TearDown() override { ParamPool::ClearAllForTesting(); }
};

TEST_F(ParamPoolTest, EmptyQueuesGiveTheZeroVector) {
  EXPECT_EQ(ParamPool::AllocVector2Int(), (Vector2Int{0, 0}));
  EXPECT_EQ(ParamPool::AllocVector2(), (Vector2{0, 0}));
  EXPECT_EQ(ParamPool::AllocVector3(), (Vector3{0, 0, 0}));
}

TEST_F(ParamPoolTest, ReleasedListsComeBackInOrderAndAreEmptied) {
  std::vector<Vector2Int> cells{{0, 1}, {2, 3}, {3, 0}, {1, 1}};
  // The release empties the caller's list, so the expected values have to be copied beforehand.
  const std::vector<Vector2Int> copy = cells;
  ParamPool::ReleaseVector2IntList(cells);
  EXPECT_TRUE(cells.empty());
  for (const Vector2Int& c : copy) EXPECT_EQ(ParamPool::AllocVector2Int(), c);
  // The four values are used up, so the fifth call falls back to the zero vector.
  EXPECT_EQ(ParamPool::AllocVector2Int(), (Vector2Int{0, 0}));

  std::vector<Vector2> points{{1.5f, 2}, {3, 4}};
  ParamPool::ReleaseVector2List(points);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(ParamPool::AllocVector2(), (Vector2{1.5f, 2}));
  EXPECT_EQ(ParamPool::AllocVector2(), (Vector2{3, 4}));

  std::vector<Vector2Int> none;
  ParamPool::ReleaseVector2IntList(none);
  EXPECT_TRUE(ParamPool::Vector2IntPool.empty());
}

TEST_F(ParamPoolTest, SingleReleasesAreFirstInFirstOut) {
  ParamPool::ReleaseVector3({1, 2, 3});
  ParamPool::ReleaseVector3({4, 5, 6});
  EXPECT_EQ(ParamPool::AllocVector3(), (Vector3{1, 2, 3}));
  // Each vector type has its own queue: these two releases must not disturb the Vector3 still
  // waiting.
  ParamPool::ReleaseVector2({7, 8});
  ParamPool::ReleaseVector2Int({9, 9});
  EXPECT_EQ(ParamPool::AllocVector3(), (Vector3{4, 5, 6}));
  EXPECT_EQ(ParamPool::AllocVector2(), (Vector2{7, 8}));
  EXPECT_EQ(ParamPool::AllocVector2Int(), (Vector2Int{9, 9}));
}

// Values are numbered in order of release, so a lost, repeated or swapped one shows at once. Each
// round puts in more than it takes out: 231 in and 147 out over the six rounds, which leaves 84
// for the final loop.
TEST_F(ParamPoolTest, OrderHoldsWhileTheQueueWrapsAndGrows) {
  int next = 0, expected = 0;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 11 * (round + 1); ++i) ParamPool::ReleaseVector2Int({next++, 0});
    for (int i = 0; i < 7 * (round + 1); ++i) ASSERT_EQ(ParamPool::AllocVector2Int().x, expected++);
  }
  while (!ParamPool::Vector2IntPool.empty()) ASSERT_EQ(ParamPool::AllocVector2Int().x, expected++);
  EXPECT_EQ(expected, next);
}

TEST_F(ParamPoolTest, ABoardSpawnCycleUsesNoHeapOnceWarm) {
  if (!test::AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  std::vector<Vector2Int> emptyCells;
  emptyCells.reserve(16);
  for (int i = 0; i < 16; ++i) ParamPool::ReleaseVector2Int({});
  test::AllocationCounter allocations;
  for (int spawn = 0; spawn < 100; ++spawn) {
    // Takes between 16 cells (spawn 0) and 1 (spawn 15), never more than the 16 queued above. Each
    // spawn returns what it took, so the queue neither runs dry nor outgrows its warm size.
    for (int i = 0; i < 16 - spawn % 16; ++i) {
      Vector2Int cell = ParamPool::AllocVector2Int();
      // The old value does not matter and is overwritten; on a board four wide, i = 6 gives (2,
      // 1).
      cell = {i % 4, i / 4};
      emptyCells.push_back(cell);
    }
    // Also empties emptyCells for the next spawn; its storage has to survive that, or the pushes
    // above would allocate again.
    ParamPool::ReleaseVector2IntList(emptyCells);
  }
  EXPECT_EQ(allocations.Stop(), 0u);
}

}  // namespace
}  // namespace sl
