// Tweens, delayed calls and the audio cue player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "tests/AllocationCounter.h"

namespace sl {
namespace {

// One frame at 60 frames a second, so a time in seconds multiplied by 60 gives the frame a test
// expects: 0.1 s is 6 steps.
constexpr float kStep = 1.0f / 60;

class TweenTest : public ::testing::Test {
 protected:
  // Tween calls take no scene argument, so the fixture makes its scene the current one before a
  // test can start a tween. A test that switches to a scene of its own hands the role back at its
  // end.
  TweenTest() {
    scene.MakeCurrent();
    scene.Load();
  }
  // Steps until `done` holds; returns the number of the frame in which it did, or -1.
  template <class F>
  int StepUntil(F&& done, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames; ++i) {
      scene.Step(kStep);
      if (done()) return static_cast<int>(scene.frameCount());
    }
    return -1;
  }
  Scene scene;
};

TEST_F(TweenTest, DelayedCallFiresInTheFrameItsTimeHasPassed) {
  struct Case {
    float delay;
    int frame;
  };
  for (Case c : {Case{0, 1}, Case{0.1f, 6}, Case{0.5f, 30}, Case{1.0f, 60}, Case{1.5f, 90}, Case{2.0f, 120}}) {
    // A scene of its own gives each delay a frame count from 0, so the expected frame can be
    // compared directly. A delay of 0 still waits for the next step and fires in frame 1; 1.5 s
    // takes 90 steps.
    Scene s;
    s.MakeCurrent();
    s.Load();
    int firedAt = 0, calls = 0;
    Tween::DelayedCall(c.delay, [&] {
      firedAt = static_cast<int>(s.frameCount());
      ++calls;
    });
    // Ten frames beyond the due one would expose a call that fires twice.
    for (int i = 0; i < c.frame + 10; ++i) s.Step(kStep);
    EXPECT_EQ(firedAt, c.frame) << "delay " << c.delay;
    EXPECT_EQ(calls, 1);
  }
  scene.MakeCurrent();
}

// Makes a delayed call in its Update of a given frame.
class Scheduler : public Component {
 public:
  void Update() override {
    if (Time::frameCount() == madeIn) Tween::DelayedCall(0.1f, [this] { firedIn = Time::frameCount(); });
  }
  int64_t madeIn = 3;
  int64_t firedIn = 0;
};

TEST_F(TweenTest, ADelayedCallMadeDuringAFrameCountsFromTheNextFrame) {
  Scheduler& s = scene.CreateObject("S").AddComponent<Scheduler>();
  for (int i = 0; i < 20; ++i) scene.Step(kStep);
  // Frame 3, in which the call is made, does not count: its 6 steps are frames 4 to 9.
  EXPECT_EQ(s.firedIn, 3 + 6);
}

TEST_F(TweenTest, LocalMoveEasesWithTheDefaultEaseAndEndsExactly) {
  GameObject& tile = scene.CreateObject("Tile");
  tile.SetLocalPosition({0, 0, 5});
  int completed = 0;
  Tween t = Tween::LocalMove(tile, {4, 8, 5}, 0.1f).OnComplete([&] { ++completed; });
  for (int i = 0; i < 3; ++i) scene.Step(kStep);
  // Three of the six steps put progress at 0.5, where OutQuad gives 1 - 0.5 * 0.5 = 0.75, so the
  // tile should stand at x = 3, y = 6.
  const float e = Tween::Evaluate(Ease::OutQuad, 0.5f);
  EXPECT_FLOAT_EQ(e, 0.75f);
  EXPECT_NEAR(tile.localPosition().x, 4 * e, 1e-4f);
  EXPECT_NEAR(tile.localPosition().y, 8 * e, 1e-4f);
  EXPECT_TRUE(t.IsActive());
  // Frames 4 and 5 must not complete the move yet. The sixth does and sets the exact target, which
  // is why the position is then compared without a tolerance.
  for (int i = 0; i < 2; ++i) scene.Step(kStep);
  EXPECT_EQ(completed, 0);
  scene.Step(kStep);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tile.localPosition(), (Vector3{4, 8, 5}));
  EXPECT_FALSE(t.IsActive());
  for (int i = 0; i < 5; ++i) scene.Step(kStep);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, MoveYAndScaleChangeOnlyTheirProperty) {
  GameObject& parent = scene.CreateObject("Parent");
  // The parent's scale makes local and world values differ for the child, so a tween that mixed
  // them up would miss the expected numbers.
  parent.SetLocalScale({2, 2, 2});
  GameObject& obj = parent.AddChild("Obj");
  obj.SetLocalPosition({1, 1, 1});
  Tween::LocalMoveY(obj, 3, 0.2f).SetEase(Ease::Linear);
  Tween::Scale(obj, {0.3f, 0.3f, 1}, 0.2f);
  Tween::MoveY(parent, 10, 0.2f).SetEase(Ease::Linear);
  StepUntil([] { return Tween::ActiveCount() == 0; });
  EXPECT_EQ(obj.localPosition(), (Vector3{1, 3, 1}));
  EXPECT_EQ(obj.localScale(), (Vector3{0.3f, 0.3f, 1}));
  EXPECT_EQ(parent.position(), (Vector3{0, 10, 0}));

  GameObject& mover = scene.CreateObject("Mover");
  Tween::Move(mover, {2, 0, 0}, 0.1f).SetEase(Ease::InOutQuad);
  scene.Step(kStep * 1.5f);  // a quarter of the way
  // InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, so the mover has covered 0.25 of its 2 units.
  EXPECT_NEAR(mover.position().x, 2 * 0.125f, 1e-4f);
}

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (Ease e : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
                 Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InBack, Ease::OutBack,
                 Ease::InOutBack, Ease::InBounce, Ease::OutBounce, Ease::InOutBounce}) {
    EXPECT_NEAR(Tween::Evaluate(e, 0), 0, 1e-5f) << static_cast<int>(e);
    EXPECT_NEAR(Tween::Evaluate(e, 1), 1, 1e-5f) << static_cast<int>(e);
    EXPECT_NEAR(Tween::Evaluate(e, 2), 1, 1e-5f) << "progress is clamped";
  }
  struct Case {
    Ease ease;
    float t, value;
  };
  // Points between the ends tell the curves apart, since the ends are the same for each. InOutQuad
  // at 0.75 is 1 - 2 * 0.25 * 0.25 = 0.875, and OutCubic at 0.5 is 1 - 0.125 = 0.875.
  for (Case c : {Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::InOutQuad, 0.25f, 0.125f},
                 Case{Ease::InOutQuad, 0.75f, 0.875f}, Case{Ease::OutCubic, 0.5f, 0.875f},
                 Case{Ease::OutBounce, 0.5f, 0.765625f}})
    EXPECT_NEAR(Tween::Evaluate(c.ease, c.t), c.value, 1e-5f) << static_cast<int>(c.ease);
  EXPECT_GT(Tween::Evaluate(Ease::OutBack, 0.7f), 1.0f) << "overshoots";
  EXPECT_LT(Tween::Evaluate(Ease::InBack, 0.3f), 0.0f) << "pulls back first";
  EXPECT_EQ(Tween::kDefaultEase, Ease::OutQuad);
}

TEST_F(TweenTest, TweensEndingInTheSameFrameCompleteInTheOrderTheyWereMade) {
  GameObject& obj = scene.CreateObject("Obj");
  std::vector<std::string> order;
  Tween::DelayedCall(0.1f, [&] { order.push_back("call"); });
  Tween::LocalMove(obj, {1, 0, 0}, 0.1f).OnComplete([&] { order.push_back("move"); });
  Tween::Scale(obj, {2, 2, 2}, 0.1f).OnComplete([&] { order.push_back("scale"); });
  // Made last but due in frame 3, so it runs first. The order of making decides only among the
  // three that are due in frame 6.
  Tween::DelayedCall(0.05f, [&] { order.push_back("early"); });
  for (int i = 0; i < 6; ++i) scene.Step(kStep);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "call", "move", "scale"}));
}

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
  GameObject& a = scene.CreateObject("A");
  GameObject& b = scene.CreateObject("B");
  int aDone = 0, bDone = 0;
  Tween ta = Tween::LocalMove(a, {10, 0, 0}, 1).OnComplete([&] { ++aDone; });
  Tween tb = Tween::LocalMove(b, {10, 0, 0}, 1).OnComplete([&] { ++bDone; });
  scene.Step(kStep);
  const Vector3 where = a.localPosition();
  ta.Kill();
  // Kill(true) jumps to the end value and runs OnComplete at once, without waiting for a step;
  // plain Kill() leaves the object where it is.
  tb.Kill(true);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_EQ(b.localPosition(), (Vector3{10, 0, 0}));
  EXPECT_EQ(bDone, 1);
  for (int i = 0; i < 70; ++i) scene.Step(kStep);
  EXPECT_EQ(a.localPosition(), where);
  EXPECT_EQ(aDone, 0);
  EXPECT_EQ(bDone, 1);
  ta.Kill(true);  // already gone: nothing happens
  EXPECT_EQ(aDone, 0);
  Tween().Kill(true);  // an empty handle is harmless
}

TEST_F(TweenTest, KillByTargetStopsEveryTweenOfThatObjectOrComponent) {
  GameObject& tile = scene.CreateObject("Tile");
  Component& owner = tile.AddComponent<Scheduler>();
  GameObject& other = scene.CreateObject("Other");
  int fired = 0;
  Tween::LocalMove(tile, {1, 0, 0}, 1);
  Tween::Scale(tile, {2, 2, 2}, 1);
  Tween::DelayedCall(0.5f, [&] { ++fired; }).SetTarget(owner);
  Tween::DelayedCall(0.5f, [&] { fired += 10; }).SetTarget(tile);
  Tween keep = Tween::LocalMove(other, {1, 0, 0}, 1);

  EXPECT_EQ(Tween::Kill(owner), 1);
  // Three are left for the tile: the move, the scale and the call whose target is the object
  // itself. The component's call went with the line before, without firing.
  EXPECT_EQ(Tween::Kill(tile, true), 3);
  EXPECT_EQ(fired, 10) << "completing runs the delayed call";
  EXPECT_EQ(tile.localScale(), (Vector3{2, 2, 2}));
  EXPECT_TRUE(keep.IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 1);
  EXPECT_EQ(Tween::KillAll(), 1);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, APausedTargetsCallsWaitAndThenTakeOnlyTheirRemainingTime) {
  Component& owner = scene.CreateObject("Owner").AddComponent<Scheduler>();
  int early = 0, late = 0, other = 0;
  Tween::DelayedCall(0.5f, [&] { early = static_cast<int>(scene.frameCount()); }).SetTarget(owner);
  Tween::DelayedCall(0.5f, [&] { other = static_cast<int>(scene.frameCount()); });
  for (int i = 0; i < 10; ++i) scene.Step(kStep);
  Tween::Pause(owner, true);
  Tween::DelayedCall(0.1f, [&] { late = static_cast<int>(scene.frameCount()); }).SetTarget(owner);
  EXPECT_TRUE(Tween::Paused(owner));
  for (int i = 0; i < 100; ++i) scene.Step(kStep);
  EXPECT_EQ(early + late, 0) << "nothing of the paused target runs, also what was made during the pause";
  EXPECT_EQ(other, 30) << "other tweens go on";
  Tween::Pause(owner, false);
  for (int i = 0; i < 30; ++i) scene.Step(kStep);
  // Ten frames before the pause and 100 during it make 110. The first call then needs the 20
  // frames left of its 30, and the one made while paused needs its full 6.
  EXPECT_EQ(early, 110 + 20);
  EXPECT_EQ(late, 110 + 6);
}

TEST_F(TweenTest, TweensOfADestroyedTargetStopSilently) {
  GameObject& obj = scene.CreateObject("Obj");
  Component& comp = scene.CreateObject("Owner").AddComponent<Scheduler>();
  int calls = 0;
  Tween move = Tween::LocalMove(obj, {5, 0, 0}, 0.5f).OnComplete([&] { ++calls; });
  Tween::DelayedCall(0.5f, [&] { ++calls; }).SetTarget(comp);
  scene.Step(kStep);
  scene.Destroy(&obj);
  scene.Destroy(&comp.gameObject());
  for (int i = 0; i < 60; ++i) scene.Step(kStep);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, TweensOfAnInactiveObjectKeepRunning) {
  GameObject& obj = scene.CreateObject("Obj");
  obj.SetActive(false);
  Tween::LocalMove(obj, {1, 0, 0}, 0.1f);
  for (int i = 0; i < 6; ++i) scene.Step(kStep);
  EXPECT_EQ(obj.localPosition(), (Vector3{1, 0, 0}));
}

TEST_F(TweenTest, CompletionCallbacksMayMakeAndKillTweens) {
  GameObject& obj = scene.CreateObject("Obj");
  std::vector<std::string> order;
  int64_t chainedAt = 0;
  Tween victim;
  // The first completes, kills the second (due in the same frame) and chains a third.
  Tween::DelayedCall(0.1f, [&] {
    order.push_back("first");
    // The handle is captured by reference: it is empty when this lambda is made and holds the
    // tween below by the time the lambda runs in frame 6.
    victim.Kill();
    Tween::DelayedCall(0.1f, [&] {
      order.push_back("chained");
      chainedAt = scene.frameCount();
    });
  });
  victim = Tween::DelayedCall(0.1f, [&] { order.push_back("victim"); });
  // A tween that completes itself and its own object's tweens from its callback.
  Tween self;
  self = Tween::LocalMove(obj, {1, 0, 0}, 0.1f).OnComplete([&] {
    order.push_back("self");
    // The tween is already completing, so this must not run the callback again; "self" appears
    // once in the expected order.
    self.Kill(true);
    Tween::Kill(obj, true);
  });
  // At 1 s this would outlast the 20 frames of the test, so it completes only through the
  // Kill(obj, true) above.
  Tween::Scale(obj, {3, 3, 3}, 1).OnComplete([&] { order.push_back("scale"); });
  for (int i = 0; i < 20; ++i) scene.Step(kStep);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "self", "scale", "chained"}));
  // Made in frame 6, the chained call counts from frame 7 and fires in frame 12.
  EXPECT_EQ(chainedAt, 12);
  EXPECT_EQ(obj.localScale(), (Vector3{3, 3, 3}));
}

TEST_F(TweenTest, ValueTweenSetterMayMakeTweens) {
  std::vector<float> seen;
  Tween::To(
      [&](float v) {
        seen.push_back(v);
        for (int i = 0; i < 20; ++i) Tween::DelayedCall(1, [] {});  // grows the record store meanwhile
      },
      10, 20, 0.05f)
      .SetEase(Ease::Linear);
  for (int i = 0; i < 3; ++i) scene.Step(kStep);
  ASSERT_EQ(seen.size(), 3u);
  // 0.05 s is three steps, so the setter sees about 13.33, then 16.67, then the end value 20.
  EXPECT_NEAR(seen[0], 10 + 10 / 3.0f, 1e-3f);
  EXPECT_FLOAT_EQ(seen[2], 20);
}

TEST_F(TweenTest, RunningAndRecycledTweensAllocateNothingPerFrame) {
  if (!test::AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted in this build";
  std::vector<GameObject*> objs;
  for (int i = 0; i < 30; ++i) objs.push_back(&scene.CreateObject("Obj"));
  // Short tweens that restart from their completion, and a chain of delayed calls.
  struct Restarter {
    GameObject* obj;
    float sign = 1;
    void Go() {
      // Turning the sign on each restart gives the object a new distance to cover; otherwise it
      // would already stand at its target.
      sign = -sign;
      Tween::LocalMove(*obj, {sign, 0, 0}, 0.05f).OnComplete([this] { Go(); });
    }
  };
  std::vector<Restarter> restarters;
  // Go() captures `this` in a callback, so the elements may not move afterwards. Reserving, and
  // adding all of them before the first Go(), keeps their addresses fixed.
  restarters.reserve(objs.size());
  for (GameObject* o : objs) restarters.push_back({o});
  for (Restarter& r : restarters) r.Go();
  int calls = 0;
  std::function<void()> again;
  again = [&] {
    ++calls;
    Tween::DelayedCall(0, again);
  };
  Tween::DelayedCall(0, again);
  for (int i = 0; i < 30; ++i) scene.Step(kStep);  // warm up

  test::AllocationCounter allocations;
  for (int i = 0; i < 120; ++i) scene.Step(kStep);
  EXPECT_EQ(allocations.Stop(), 0u);
  // A zero delay made in one frame fires in the next, so there is one call a frame: 30 warm-up
  // frames plus 120 counted ones.
  EXPECT_EQ(calls, 150);
}

TEST_F(TweenTest, TweensEndWithTheirScene) {
  Tween t;
  {
    Scene other;
    other.MakeCurrent();
    other.Load();
    t = Tween::DelayedCall(1, [] {});
    EXPECT_TRUE(t.IsActive());
  }
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  scene.MakeCurrent();
}

// ---- audio

class RecordingBackend : public IAudioBackend {
 public:
  void PlayCue(const std::string& name) override { cues.push_back(name); }
  std::vector<std::string> cues;
};

TEST(AudioPlayer, RecordsPlayedCuesAndForwardsThemUnlessMuted) {
  RecordingBackend backend;
  AudioPlayer::SetBackend(&backend);
  // The player's state is static and outlives a test, so cues left from earlier play are dropped
  // first.
  AudioPlayer::ClearPlayed();
  AudioPlayer::Play("Button");
  AudioPlayer::SetMute(true);
  EXPECT_TRUE(AudioPlayer::IsMute());
  // A cue played while muted reaches neither the history nor the backend, and it is not made up
  // for when the sound returns.
  AudioPlayer::Play("Merge");
  AudioPlayer::SetMute(false);
  AudioPlayer::Play("Win");
  EXPECT_EQ(AudioPlayer::played(), (std::deque<std::string>{"Button", "Win"}));
  EXPECT_EQ(backend.cues, (std::vector<std::string>{"Button", "Win"}));

  // The player was given a pointer to a local variable, so the backend has to be detached before
  // the test ends. Playing without a backend still records, up to kHistoryLength cues.
  AudioPlayer::SetBackend(nullptr);
  for (size_t i = 0; i < AudioPlayer::kHistoryLength + 5; ++i) AudioPlayer::Play("Hint");
  EXPECT_EQ(AudioPlayer::played().size(), AudioPlayer::kHistoryLength);
  EXPECT_EQ(backend.cues.size(), 2u);
  AudioPlayer::ClearPlayed();
  EXPECT_TRUE(AudioPlayer::played().empty());
}

}  // namespace
}  // namespace sl
