// Timed routines: wait timing at a fixed step, sequences and repeats,
// stopping by handle, by owner and by disabling the owner.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Debug.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sl {
namespace {

// The tests start coroutines on an owner component and advance the scene by a fixed 1/60 s, so a
// wait can be checked as an exact frame number: 1 s is 60 frames and 0.1 s is 6. Owners log what
// happened together with the frame count, and handles tell whether a routine still runs. The
// fixture loads the scene before a routine is started. Other tests end routines early, by handle,
// by owner, by disabling or destroying the owner, by an exception or with the scene.
constexpr float kStep = 1.0f / 60;

// A plain owner for routines; notes the frame of each step it is told about.
class Owner : public Component {
 public:
  void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); }
  std::vector<std::string> log;
};

class RoutineTest : public ::testing::Test {
 protected:
  // The owner is created before Load, so it is already active when a test body starts a routine on
  // it. The frame count is still 0 at that point.
  RoutineTest() {
    scene.MakeCurrent();
    owner = &scene.CreateObject("Owner").AddComponent<Owner>();
    scene.Load();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(kStep);
  }
  Scene scene;
  Owner* owner = nullptr;
};

// The coroutine keeps only a reference to the owner, so the owner has to live as long as the
// routine may resume.
Routine Sequence(Owner& o) {
  o.Note("begin");
  co_await WaitForSeconds(1);
  o.Note("one second");
  co_await WaitForSeconds(0.1f);
  o.Note("then 0.1");
  co_await NextFrame();
  o.Note("next frame");
  // A wait of zero still gives up the current frame, just as NextFrame does: the two steps land in
  // frames 67 and 68.
  co_await WaitForSeconds(0);
  o.Note("zero");
}

TEST_F(RoutineTest, WaitsEndInTheFrameTheirTimeHasPassed) {
  RoutineHandle h = owner->StartRoutine(Sequence(*owner));
  EXPECT_EQ(owner->log, std::vector<std::string>{"begin@0"}) << "runs at once up to its first wait";
  EXPECT_TRUE(h.IsRunning());
  Frames(80);
  EXPECT_EQ(owner->log,
            (std::vector<std::string>{"begin@0", "one second@60", "then 0.1@66", "next frame@67", "zero@68"}));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(h) << "the handle still refers to the routine that ended";
}

// Starts a delayed step in its Update of frame 10.
class LateStarter : public Owner {
 public:
  void Update() override {
    // The wait of 0.5 s is 30 frames. Begun in frame 10 it ends in frame 40, so the rest of frame
    // 10 does not count towards it.
    if (Time::frameCount() == 10) StartRoutine(Routine::Delay(0.5f, [this] { Note("late"); }));
  }
};

TEST_F(RoutineTest, AWaitBegunDuringAFrameCountsFromTheNextFrame) {
  LateStarter& late = scene.CreateObject("Late").AddComponent<LateStarter>();
  Frames(60);
  EXPECT_EQ(late.log, std::vector<std::string>{"late@40"});
}

TEST_F(RoutineTest, RepeatTicksACountdownOncePerSecond) {
  std::vector<int> seconds;
  // The index runs from 0 to 4, so 5 - 1 - i counts down from 4 to 0. The first call comes after
  // one full period, in frame 60 and not at the start.
  owner->StartRoutine(Routine::Repeat(1, 5, [&](int i) {
    seconds.push_back(5 - 1 - i);
    owner->Note("tick");
  }));
  // This goes well past frame 300, so a sixth tick in frame 360 would show up.
  Frames(400);
  EXPECT_EQ(seconds, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(owner->log, (std::vector<std::string>{"tick@60", "tick@120", "tick@180", "tick@240", "tick@300"}));
}

TEST_F(RoutineTest, WaitUntilResumesInTheFirstFrameThePredicateHolds) {
  bool open = true;  // true already: still waits for the next frame
  // The lambda captures nothing and takes its data as parameters. The closure is a temporary that
  // is gone after this statement, while parameters are kept in the coroutine's own frame.
  owner->StartRoutine([](Owner& o, bool& flag) -> Routine {
    co_await WaitUntil([&] { return flag; });
    o.Note("first");
    flag = false;
    co_await WaitUntil([&] { return flag; });
    o.Note("second");
  }(*owner, open));
  // The first wait ends in frame 1 and clears the flag, so the second one fails through frame 5.
  // Setting the flag then ends it in frame 6.
  Frames(5);
  open = true;
  Frames(1);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"first@1", "second@6"}));
}

// A toast: shown, it hides itself after 1 s; shown again, the period restarts.
class Toast : public Owner {
 public:
  void ShowBox() {
    // Activation has to come first, because an inactive owner starts no routine.
    gameObject().SetActive(true);
    Note("show");
    // Without this stop the earlier wait would go on and hide the toast too soon: shown in frames
    // 0 and 30, it would vanish in frame 60 instead of 90.
    if (mCoroutine) {
      StopRoutine(mCoroutine);
      mCoroutine = {};
    }
    mCoroutine = StartRoutine(ShowToast());
  }
  void HideBox() {
    gameObject().SetActive(false);  // stops the running routine, which may be this one
    Note("hide");
    if (mCoroutine) {
      StopRoutine(mCoroutine);
      // Clearing the handle tells the next ShowBox that there is nothing to stop.
      mCoroutine = {};
    }
  }
  Routine ShowToast() {
    co_await WaitForSeconds(1);
    HideBox();
    Note("after hide");  // still runs: a routine stopped by itself ends at its next wait
    co_await NextFrame();
    Note("never");
  }
  RoutineHandle mCoroutine;
};

TEST_F(RoutineTest, AToastShownAgainHidesOneSecondAfterTheLastShow) {
  Toast& toast = scene.CreateObject("Toast").AddComponent<Toast>();
  toast.ShowBox();
  Frames(30);
  toast.ShowBox();
  Frames(200);
  EXPECT_EQ(toast.log, (std::vector<std::string>{"show@0", "show@30", "hide@90", "after hide@90"}));
  EXPECT_FALSE(toast.gameObject().activeSelf());
  EXPECT_FALSE(toast.mCoroutine);

  toast.log.clear();
  // The frame count is now 30 + 200 = 230, so the hide is due in frame 290, within the 61 frames
  // below.
  toast.ShowBox();  // shown again, it works as before
  Frames(61);
  EXPECT_EQ(toast.log, (std::vector<std::string>{"show@230", "hide@290", "after hide@290"}));
}

TEST_F(RoutineTest, StopByHandleOrByOwner) {
  int a = 0, b = 0, c = 0;
  Owner& other = scene.CreateObject("Other").AddComponent<Owner>();
  RoutineHandle ha = owner->StartRoutine(Routine::Delay(0.5f, [&] { ++a; }));
  owner->StartRoutine(Routine::Delay(0.5f, [&] { ++b; }));
  RoutineHandle hc = other.StartRoutine(Routine::Delay(0.5f, [&] { ++c; }));
  // The delays need 30 frames, so all three routines are still waiting when two of them are
  // stopped.
  Frames(10);
  ha.Stop();
  EXPECT_FALSE(ha.IsRunning());
  owner->StopAllRoutines();
  Frames(60);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(c, 1) << "another owner's routines go on";
  EXPECT_FALSE(hc.IsRunning());
  ha.Stop();  // stopping twice, or an ended routine, does nothing
  hc.Stop();
  RoutineHandle().Stop();
}

TEST_F(RoutineTest, DisablingTheOwnerStopsItsRoutines) {
  struct Case {
    const char* how;
    void (*disable)(Owner&);
  };
  const Case cases[] = {
      {"component switched off", [](Owner& o) { o.SetEnabled(false); }},
      {"object deactivated", [](Owner& o) { o.gameObject().SetActive(false); }},
      {"parent deactivated", [](Owner& o) { o.gameObject().parent()->SetActive(false); }},
      {"object destroyed", [](Owner& o) { o.gameObject().scene()->Destroy(&o.gameObject()); }},
  };
  for (const Case& c : cases) {
    // Each case gets a new parent and child, since the case before has left its own disabled or
    // destroyed.
    GameObject& parent = scene.CreateObject("Parent");
    Owner& o = parent.AddChild("Child").AddComponent<Owner>();
    int fired = 0;
    RoutineHandle h = o.StartRoutine(Routine::Delay(0.5f, [&] { ++fired; }));
    Frames(5);
    c.disable(o);
    Frames(60);
    EXPECT_EQ(fired, 0) << c.how;
    EXPECT_FALSE(h.IsRunning()) << c.how;
  }
}

TEST_F(RoutineTest, AnInactiveOwnerStartsNothing) {
  owner->gameObject().SetActive(false);
  // The history is emptied first, so the message found below must come from this start.
  Debug::ClearHistory();
  int fired = 0;
  RoutineHandle h = owner->StartRoutine(Routine::Delay(0, [&] { ++fired; }));
  Frames(3);
  // A refused start gives an empty handle. That differs from an ended routine, whose handle still
  // converts to true.
  EXPECT_FALSE(h);
  EXPECT_EQ(fired, 0);
  ASSERT_FALSE(Debug::history().empty());
  EXPECT_NE(Debug::history().back().find("Owner"), std::string::npos);
}

TEST_F(RoutineTest, ARoutineMayStartAndStopOthers) {
  RoutineHandle second;
  int seconds = 0;
  // Both delays are due in frame 6 and this one was started first. It therefore stops the second
  // routine in the very frame in which that one would have fired. The chained delay then needs 6
  // more frames, to frame 12.
  owner->StartRoutine(Routine::Delay(0.1f, [&] {
    owner->Note("first");
    second.Stop();
    owner->StartRoutine(Routine::Delay(0.1f, [&] { owner->Note("chained"); }));
  }));
  second = owner->StartRoutine(Routine::Delay(0.1f, [&] { ++seconds; }));
  Frames(20);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"first@6", "chained@12"}));
}

TEST_F(RoutineTest, AThrowingRoutineEndsAndLeavesTheFrameStep) {
  owner->StartRoutine(Routine::Delay(0.1f, [] { throw std::runtime_error("boom"); }));
  int later = 0;
  owner->StartRoutine(Routine::Delay(0.2f, [&] { ++later; }));
  Frames(5);
  // The exception comes out of the sixth step, where the 0.1 s delay is due. The other delay is
  // due in frame 12 and must survive it.
  EXPECT_THROW(scene.Step(kStep), std::runtime_error);
  Frames(20);
  EXPECT_EQ(later, 1) << "the other routines go on";
}

TEST_F(RoutineTest, RoutinesEndWithTheirScene) {
  // The handle is declared outside the block, so it outlives both the routine and its scene and
  // can still be asked and stopped.
  RoutineHandle h;
  {
    Scene other;
    other.MakeCurrent();
    Owner& o = other.CreateObject("O").AddComponent<Owner>();
    other.Load();
    h = o.StartRoutine(Routine::Repeat(1, -1, [](int) {}));
    EXPECT_TRUE(h.IsRunning());
  }
  EXPECT_FALSE(h.IsRunning());
  h.Stop();
  // The inner scene was the current one and is gone, so the fixture's scene takes its place again.
  scene.MakeCurrent();
}

}  // namespace
}  // namespace sl
