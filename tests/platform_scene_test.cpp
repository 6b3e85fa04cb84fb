// Scene runtime: component lifecycle order, activity in the hierarchy,
// templates, lookup, transforms and the frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Scene.h"

namespace sl {
namespace {

using Log = std::vector<std::string>;

// Writes "<hook> <object>" for every lifecycle hook it receives.
class Recorder : public Component {
 public:
  // Several recorders can share one log, which is what makes the order of hooks between objects
  // visible.
  explicit Recorder(Log& log) : mLog(log) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }

 private:
  void Note(const char* hook) { mLog.push_back(std::string(hook) + " " + gameObject().name()); }
  Log& mLog;
};

// A missing entry gives the log's size. Comparing with size() therefore tests for absence, and in
// a "less than" check a missing first entry fails, while a missing second entry passes.
size_t IndexOf(const Log& log, const std::string& entry) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == entry) return i;
  return log.size();
}

int Count(const Log& log, const std::string& entry) {
  int n = 0;
  for (auto& e : log) n += e == entry ? 1 : 0;
  return n;
}

// The tolerance is needed because rotations computed in float leave small remainders where the
// exact result would be 0 or 1.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() { scene.MakeCurrent(); }
  Scene scene;
  Log log;
};

TEST_F(SceneTest, LoadRunsEveryAwakeBeforeAnyStart) {
  GameObject& a = scene.CreateObject("A");
  a.AddComponent<Recorder>(log);
  GameObject& b = a.AddChild("B");
  b.AddComponent<Recorder>(log);
  scene.CreateObject("C").AddComponent<Recorder>(log);
  EXPECT_TRUE(log.empty()) << "nothing wakes before the scene is loaded";

  scene.Load();
  for (const char* name : {"A", "B", "C"}) {
    // OnEnable A stands for the start of the enabling pass: B and C must be awake before even the
    // first object is enabled.
    EXPECT_LT(IndexOf(log, std::string("Awake ") + name), IndexOf(log, "OnEnable A"));
    EXPECT_EQ(IndexOf(log, std::string("Start ") + name), log.size()) << "Start waits for the first frame";
  }

  scene.Step(1.0f / 60);
  for (const char* creation : {"Awake A", "Awake B", "Awake C", "OnEnable A", "OnEnable B", "OnEnable C"})
    for (const char* start : {"Start A", "Start B", "Start C"}) EXPECT_LT(IndexOf(log, creation), IndexOf(log, start));
  EXPECT_LT(IndexOf(log, "Start C"), IndexOf(log, "Update A")) << "all pending starts run before the updates";
  scene.Step(1.0f / 60);
  // Start runs once in a component's life, Update once in each of the two frames.
  EXPECT_EQ(Count(log, "Start A"), 1);
  EXPECT_EQ(Count(log, "Update A"), 2);
}

// A component that adds another one in its Awake: the new one wakes in the same load.
class Spawner : public Component {
 public:
  explicit Spawner(Log& log) : mLog(log) {}
  // This adds an object and a component while the load is still waking components, so the load has
  // to pick up what appears during its own work.
  void Awake() override { gameObject().AddChild("Late").AddComponent<Recorder>(mLog); }

 private:
  Log& mLog;
};

TEST_F(SceneTest, ComponentsAddedDuringAwakeWakeInTheSameLoad) {
  scene.CreateObject("S").AddComponent<Spawner>(log);
  scene.Load();
  EXPECT_EQ(Count(log, "Awake Late"), 1);
  EXPECT_EQ(Count(log, "OnEnable Late"), 1);
  // Start Late needs a frame, as it does for components that were there from the beginning.
  scene.Step(1.0f / 60);
  EXPECT_EQ(Count(log, "Start Late"), 1);
}

TEST_F(SceneTest, EnableAndDisableFollowTheActiveStateInTheHierarchy) {
  GameObject& parent = scene.CreateObject("Parent");
  GameObject& child = parent.AddChild("Child");
  child.AddComponent<Recorder>(log);
  scene.Load();
  log.clear();

  // The hook runs inside SetActive, without a frame. The child's own flag stays true, and only its
  // state in the hierarchy changes.
  parent.SetActive(false);
  EXPECT_EQ(log, Log{"OnDisable Child"});
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());

  // An object is active only when its own flag and those of its parents are set. Neither of these
  // two calls changes that result for the child, so no hook runs.
  child.SetActive(false);  // already off through its parent
  parent.SetActive(true);  // the child stays off by itself
  EXPECT_EQ(log, Log{"OnDisable Child"});

  child.SetActive(true);
  EXPECT_EQ(log, (Log{"OnDisable Child", "OnEnable Child"}));

  log.clear();
  // No frame has run so far, so Start is still pending here. Disabling the component must hold
  // back Start as well as Update.
  child.GetComponent<Recorder>()->SetEnabled(false);
  scene.Step(1.0f / 60);
  EXPECT_EQ(log, Log{"OnDisable Child"}) << "a disabled component neither starts nor updates";
}

TEST_F(SceneTest, AnObjectInactiveAtLoadWakesWhenFirstActivated) {
  GameObject& hidden = scene.CreateObject("Hidden");
  hidden.AddComponent<Recorder>(log);
  // Deactivated before the load, the object gets not even Awake until it is switched on.
  hidden.SetActive(false);
  scene.Load();
  scene.Step(1.0f / 60);
  EXPECT_TRUE(log.empty());

  // Awake and OnEnable both run inside this call, before it returns.
  hidden.SetActive(true);
  EXPECT_EQ(log, (Log{"Awake Hidden", "OnEnable Hidden"}));
  // The object is enabled twice before its first frame. Awake must not repeat, and the pending
  // Start must not be queued twice.
  hidden.SetActive(false);
  hidden.SetActive(true);
  scene.Step(1.0f / 60);
  EXPECT_EQ(Count(log, "Awake Hidden"), 1);
  EXPECT_EQ(Count(log, "Start Hidden"), 1);
}

// Looks up the component of its first child in Awake.
class NeedsChild : public Component {
 public:
  // GetChild gives null when there is no child, so it is tested before the component lookup.
  void Awake() override { found = gameObject().GetChild(0) && gameObject().GetChild(0)->GetComponent<Recorder>(); }
  bool found = false;
};

TEST_F(SceneTest, InstantiateWakesTheBuiltTreeAfterTheFactoryReturns) {
  scene.Load();
  GameObject& holder = scene.CreateObject("Holder");
  size_t wokenDuringBuild = 0;
  NeedsChild* top = nullptr;
  // The factory only builds under the given parent and returns the top object. It captures by
  // reference, so top and the log size can be read after the call.
  Template factory = [&](GameObject& parent) -> GameObject& {
    GameObject& obj = parent.AddChild("Made");
    top = &obj.AddComponent<NeedsChild>();  // its Awake looks for a child that does not exist yet
    obj.AddChild("Part").AddComponent<Recorder>(log);
    // The size is taken after the last component was added. Zero means that no recorder woke while
    // the tree was incomplete.
    wokenDuringBuild = log.size();
    return obj;
  };
  GameObject& made = scene.Instantiate(factory, holder);
  EXPECT_EQ(wokenDuringBuild, 0u);
  // This can be true only if Awake ran after Part was attached, which happens later in the factory
  // than adding this component.
  EXPECT_TRUE(top->found);
  // NeedsChild writes no entries, so the log holds those of Part alone.
  EXPECT_EQ(log, (Log{"Awake Part", "OnEnable Part"}));
  EXPECT_EQ(made.parent(), &holder);
}

TEST_F(SceneTest, DestroyRemovesAtFrameEndAndWeakReferencesGoNull) {
  GameObject& parent = scene.CreateObject("Parent");
  GameObject& child = parent.AddChild("Child");
  Recorder& rec = child.AddComponent<Recorder>(log);
  scene.Load();
  // The weak references are taken while the objects exist. After the step below, parent, child and
  // rec refer to destroyed objects, and only these two may still be asked.
  WeakRef<GameObject> parentRef(&parent);
  WeakRef<Recorder> recRef(&rec);

  // The parent and then its child in one frame: the child goes with the parent.
  scene.Destroy(&parent);
  scene.Destroy(&child);
  EXPECT_EQ(scene.root().childCount(), 1) << "still there until the frame ends";
  scene.Step(1.0f / 60);
  EXPECT_EQ(scene.root().childCount(), 0);
  // The child was destroyed by its own call and through its parent, yet it is disabled once.
  EXPECT_EQ(Count(log, "OnDisable Child"), 1);
  EXPECT_EQ(parentRef.get(), nullptr);
  EXPECT_FALSE(recRef);
}

TEST_F(SceneTest, FindByPathAndChildIndex) {
  GameObject& ui = scene.CreateObject("UIRoot");
  GameObject& hud = ui.AddChild("Hud");
  GameObject& shop = hud.AddChild("BtnShop");
  GameObject& map = hud.AddChild("BtnMap");

  EXPECT_EQ(scene.Find("UIRoot/Hud/BtnShop"), &shop);
  // A path starts with a child of the object it is asked on, so the object's own name is left out.
  EXPECT_EQ(ui.Find("Hud/BtnMap"), &map);
  EXPECT_EQ(scene.Find("UIRoot/Hud/Missing"), nullptr);
  EXPECT_EQ(scene.Find(""), nullptr);
  // FindDeep takes a bare name and looks below the direct children too: BtnMap is a grandchild of
  // UIRoot.
  EXPECT_EQ(ui.FindDeep("BtnMap"), &map);
  EXPECT_EQ(hud.GetChild(0), &shop);
  EXPECT_EQ(hud.GetChild(1), &map);
  // An index past either end gives null, so callers can test the result instead of the count.
  EXPECT_EQ(hud.GetChild(2), nullptr);
  EXPECT_EQ(hud.GetChild(-1), nullptr);
  EXPECT_EQ(map.GetSiblingIndex(), 1);
  // The scene's root does not appear in the path, which has the form that scene.Find takes.
  EXPECT_EQ(map.path(), "UIRoot/Hud/BtnMap");

  shop.SetAsLastSibling();
  EXPECT_EQ(hud.GetChild(1), &shop);
}

TEST_F(SceneTest, WorldTransformThroughARotatedAndScaledParent) {
  GameObject& parent = scene.CreateObject("Parent");
  parent.SetLocalPosition({1, 2, 3});
  parent.SetLocalRotation(Quaternion::Euler(0, 90, 0));  // +x turns to -z
  parent.SetLocalScale({2, 2, 2});
  GameObject& child = parent.AddChild("Child");
  child.SetLocalPosition({1, 0, 0});

  // Scale comes first, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), turns to (0, 0,
  // -2), and adding (1, 2, 3) gives (1, 2, 1).
  ExpectNear(child.position(), {1, 2, 1});
  ExpectNear(child.forward(), {1, 0, 0});
  ExpectNear(child.lossyScale(), {2, 2, 2});
  ExpectNear(parent.InverseTransformPoint(child.position()), {1, 0, 0});

  // Setting a world position runs the same steps backwards: the offset from the parent is (0, 0,
  // -4), which turns back to (4, 0, 0) and halves to (2, 0, 0).
  child.SetPosition({1, 2, -1});
  ExpectNear(child.localPosition(), {2, 0, 0});
  ExpectNear(child.position(), {1, 2, -1});
}

// Levels without rotation and scale take a shortcut; whatever writes an
// object's local transform must switch the shortcut off and on again.
TEST_F(SceneTest, AParentThatTurnsAndScalesAndReturnsMovesItsChildrenEachTime) {
  GameObject& p = scene.CreateObject("P");
  GameObject& q = p.AddChild("Q");
  q.SetLocalPosition({1, 0, 0});
  GameObject& c = q.AddChild("C");
  c.SetLocalPosition({0, 0, 1});
  // With plain offsets the positions simply add up: (1, 0, 0) from Q and (0, 0, 1) from C.
  ExpectNear(c.position(), {1, 0, 1});

  p.SetLocalRotation(Quaternion::Euler(0, 90, 0));  // +x turns to -z, +z to +x
  // The sum (1, 0, 1) turns as a whole around P. Q has no rotation of its own, so C must take the
  // change from two levels up.
  ExpectNear(c.position(), {1, 0, -1});
  ExpectNear(c.forward(), {1, 0, 0});
  p.SetLocalScale({2, 2, 2});
  ExpectNear(c.position(), {2, 0, -2});
  ExpectNear(c.lossyScale(), {2, 2, 2});
  // Seen from Q nothing has changed, since P's turn and scale act on Q and C alike.
  ExpectNear(q.InverseTransformPoint(c.position()), {0, 0, 1});
  // This is exactly where Q now stands, so the local position becomes zero. The line after the
  // check restores the offset for the steps below.
  c.SetPosition({0, 0, -2});
  ExpectNear(c.localPosition(), {0, 0, 0});
  c.SetLocalPosition({0, 0, 1});

  // Only the rotation is undone. The scale of 2 remains and must still be applied: (1, 0, 1)
  // becomes (2, 0, 2).
  p.SetLocalRotation(Quaternion::identity());
  ExpectNear(c.position(), {2, 0, 2});
  ExpectNear(c.forward(), {0, 0, 1});
  // Now every level is plain again, and the result has to match the one at the start.
  p.SetLocalScale(Vector3::one());
  ExpectNear(c.position(), {1, 0, 1});
  p.SetLocalPosition({0, 5, 0});
  ExpectNear(c.position(), {1, 5, 1});
  p.SetPosition(Vector3::zero());
  ExpectNear(c.position(), {1, 0, 1});

  // Rotation and scale written through the world setters and a new parent.
  q.SetRotation(Quaternion::Euler(0, 90, 0));
  // Q stays at (1, 0, 0) and its turn carries C's offset from +z to +x, which gives (2, 0, 0).
  ExpectNear(c.position(), {2, 0, 0});
  q.SetRotation(Quaternion::identity());
  GameObject& big = scene.CreateObject("Big");
  big.SetLocalScale({4, 4, 4});
  // Keeping the world transform under a parent scaled by 4 divides scale and position by 4: 1
  // becomes 0.25.
  c.SetParent(&big, true);
  ExpectNear(c.localScale(), {0.25f, 0.25f, 0.25f});
  ExpectNear(c.lossyScale(), {1, 1, 1});
  ExpectNear(c.position(), {1, 0, 1});
  ExpectNear(c.localPosition(), {0.25f, 0, 0.25f});
}

TEST_F(SceneTest, SetParentKeepsTheWorldTransformOrTheLocalOne) {
  GameObject& a = scene.CreateObject("A");
  a.SetLocalPosition({10, 0, 0});
  GameObject& b = scene.CreateObject("B");
  b.SetLocalPosition({0, 5, 0});
  b.SetLocalRotation(Quaternion::Euler(0, 0, 90));
  b.SetLocalScale({2, 2, 2});
  GameObject& obj = a.AddChild("Obj");
  obj.SetLocalPosition({1, 0, 0});

  // By default the world transform is kept, so the local one is recomputed for B. The offset (11,
  // -5, 0) turns back to (-5, -11, 0) and halves to (-2.5, -5.5, 0).
  obj.SetParent(&b);
  EXPECT_EQ(obj.parent(), &b);
  ExpectNear(obj.position(), {11, 0, 0});
  ExpectNear(obj.lossyScale(), {1, 1, 1});
  ExpectNear(obj.forward(), {0, 0, 1});

  const Vector3 local = obj.localPosition();
  // With false the local numbers are kept and the object moves in the world. Under A, (-2.5, -5.5,
  // 0) ends at (7.5, -5.5, 0).
  obj.SetParent(&a, false);
  ExpectNear(obj.localPosition(), local);
  ExpectNear(obj.position(), a.TransformPoint(local));

  a.SetParent(&obj);  // would make a cycle: refused
  EXPECT_EQ(a.parent(), &scene.root());

  const Vector3 world = obj.position();
  // A null parent means the scene's root, and the world position is kept here too.
  obj.SetParent(nullptr);
  EXPECT_EQ(obj.parent(), &scene.root());
  ExpectNear(obj.position(), world);
}

TEST_F(SceneTest, ForwardAxisFollowsSetForward) {
  GameObject& obj = scene.CreateObject("Obj");
  obj.SetForward({0, 0, -1});
  ExpectNear(obj.forward(), {0, 0, -1});
  // The given direction need not have length 1. The axis read back is the unit vector, about
  // (0.707, 0, 0.707).
  obj.SetForward({1, 0, 1});
  ExpectNear(obj.forward(), Vector3{1, 0, 1}.normalized());
}

// Adds a second system of its own phase and one of an earlier phase while it ticks.
class CountingSystem : public IFrameSystem {
 public:
  void Tick(float) override { ++ticks; }
  int ticks = 0;
};

class AddingSystem : public IFrameSystem {
 public:
  AddingSystem(Scene& s, CountingSystem& same, CountingSystem& earlier) : scene(s), a(same), b(earlier) {}
  void Tick(float) override {
    // Tick comes every frame, so the flag keeps the two systems from being added again.
    if (added) return;
    added = true;
    scene.AddSystem(Scene::Phase::Routines, &a);
    // FrameStart has already passed when the Routines phase runs, so this system could not tick in
    // the current frame anyway. The one added to the running phase is the harder case.
    scene.AddSystem(Scene::Phase::FrameStart, &b);
  }
  Scene& scene;
  CountingSystem& a;
  CountingSystem& b;
  bool added = false;
};

// Counts its updates; the scene calls Update only on components that have one.
class Ticker : public Component {
 public:
  int updates = 0;
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    ++updates;
    if (onUpdate) onUpdate();
  }
};
// It declares no Update of its own, so the scene has to recognise the one it inherits.
class InheritedTicker : public Ticker {};
class PrivateTicker : public Component {
 public:
  int updates = 0;

 private:
  // A private override is still called through the virtual function, so access must not decide
  // whether the scene finds it.
  void Update() override { ++updates; }
};
class Quiet : public Component {};

TEST_F(SceneTest, UpdatesReachEveryOwnOrInheritedUpdateAndFollowChangesWithinTheFrame) {
  // Both checks are made at compile time. The second one matters as much as the first: a component
  // without its own Update must not be listed for updates.
  static_assert(OverridesUpdate<Ticker>() && OverridesUpdate<InheritedTicker>() && OverridesUpdate<PrivateTicker>());
  static_assert(!OverridesUpdate<Quiet>() && !OverridesUpdate<Component>());
  GameObject& obj = scene.CreateObject("Obj");
  Ticker& first = obj.AddComponent<Ticker>();
  obj.AddComponent<Quiet>();
  InheritedTicker& inherited = obj.AddComponent<InheritedTicker>();
  PrivateTicker& hidden = obj.AddComponent<PrivateTicker>();
  Ticker& later = scene.CreateObject("Later").AddComponent<Ticker>();
  Ticker& resting = scene.CreateObject("Resting").AddComponent<Ticker>();
  scene.Load();
  scene.Step(1.0f / 60);
  EXPECT_EQ(first.updates, 1);
  EXPECT_EQ(inherited.updates, 1);
  EXPECT_EQ(hidden.updates, 1);
  // Resting has started and updated once by now, so it can later be switched on again without a
  // pending Start.
  resting.SetEnabled(false);
  scene.Step(1.0f / 60);
  ASSERT_EQ(resting.updates, 1);

  // An Update that switches components later in the order: the one switched
  // off is passed over, the one switched on (started before) runs this frame.
  first.onUpdate = [&] {
    later.gameObject().SetActive(false);
    resting.SetEnabled(true);
  };
  scene.Step(1.0f / 60);
  // Later had updated in frames 1 and 2 and misses frame 3. Resting had updated only in frame 1
  // and gets its second update in this frame.
  EXPECT_EQ(later.updates, 2);
  EXPECT_EQ(resting.updates, 2);
  // Later is switched on while First is updating. It comes after First in the order, so it still
  // runs in this frame and reaches 3.
  first.onUpdate = [&] { later.gameObject().SetActive(true); };
  scene.Step(1.0f / 60);
  EXPECT_EQ(later.updates, 3);
  EXPECT_EQ(first.updates, 4);

  // One attached now starts and updates from the next frame, after others went away.
  scene.Destroy(&obj);
  // Obj still updates in this frame and goes at its end, taking first, inherited and hidden with
  // it. None of them may be used below.
  scene.Step(1.0f / 60);
  Ticker& fresh = scene.CreateObject("Fresh").AddComponent<Ticker>();
  scene.Step(1.0f / 60);
  EXPECT_EQ(fresh.updates, 1);
  // Later and Resting stood at 3 after frame 4, and frames 5 and 6 bring them to 5. Removing
  // components ahead of them in the order must not make either miss an update.
  EXPECT_EQ(later.updates, 5);
  EXPECT_EQ(resting.updates, 5);
}

TEST_F(SceneTest, FrameSystemsAddedWhileTheirPhaseRunsStartNextFrame) {
  CountingSystem same, earlier;
  AddingSystem adder(scene, same, earlier);
  scene.AddSystem(Scene::Phase::Routines, &adder);
  scene.Load();
  // In this frame the adder registers both systems during its own tick. Their first tick is in the
  // next frame.
  scene.Step(0.5f);
  EXPECT_EQ(same.ticks, 0);
  EXPECT_EQ(earlier.ticks, 0);
  scene.Step(0.5f);
  EXPECT_EQ(same.ticks, 1);
  EXPECT_EQ(earlier.ticks, 1);
  scene.RemoveSystem(&same);
  scene.Step(0.5f);
  EXPECT_EQ(same.ticks, 1);
  EXPECT_EQ(scene.frameCount(), 3);
  // Three steps of 0.5 add up to 1.5 exactly, as these values have no rounding error in binary.
  EXPECT_DOUBLE_EQ(scene.time(), 1.5);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
}

}  // namespace
}  // namespace sl
