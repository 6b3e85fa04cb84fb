// Animator: controllers from JSON, parameters, transitions, clip events at
// their times, rebinding, and receivers that change the animator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Debug.h"
#include "platform/Scene.h"

namespace sl {
namespace {

// At 60 frames a second the clip times become whole frame counts: the soldier's hit at 0.35 s is
// 21 frames, its 0.8 s loop 48 and the tile's 0.3 s pop 18. The frame numbers expected below rest
// on these.
constexpr float kStep = 1.0f / 60;

// A soldier model: stand, run and a looping attack whose hit lands at 0.35 s.
constexpr const char* kSoldier = R"({
  "parameters": [{"name": "state", "type": "int", "default": 1}],
  "clips": [
    {"name": "Stand", "length": 1.0, "loop": true},
    {"name": "Run", "length": 0.6, "loop": true},
    {"name": "Attack", "length": 0.8, "loop": true,
     "events": [{"time": 0.35, "function": "OnAttackBegin", "int": 7}]}
  ],
  "states": [{"name": "Stand", "clip": "Stand"}, {"name": "Run", "clip": "Run"}, {"name": "Attack", "clip": "Attack"}],
  "transitions": [
    {"from": "*", "to": "Stand", "conditions": [{"parameter": "state", "mode": "equals", "value": 1}]},
    {"from": "*", "to": "Run", "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]},
    {"from": "*", "to": "Attack", "conditions": [{"parameter": "state", "mode": "equals", "value": 3}]}
  ]
})";

// A tile: the trigger "merge" plays a short pop, which then returns to idle.
constexpr const char* kTile = R"({
  "parameters": [{"name": "merge", "type": "trigger"}, {"name": "shown", "type": "bool", "default": true},
                 {"name": "size", "type": "float", "default": 0.5}],
  "clips": [
    {"name": "Idle", "length": 1, "loop": true},
    {"name": "Pop", "length": 0.3,
     "events": [{"time": 0.3, "function": "OnPopEnd"}, {"time": 0, "function": "OnPopBegin"}]}
  ],
  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Pop", "clip": "Pop"}],
  "defaultState": "Idle",
  "transitions": [
    {"from": "*", "to": "Pop", "canTransitionToSelf": true, "conditions": [{"parameter": "merge", "mode": "if"}]},
    {"from": "Pop", "to": "Idle", "exitTime": 1}
  ]
})";

// Uses EXPECT because ASSERT can't be used in a function that returns a value. A description that
// fails to parse marks the test as failed and yields null.
std::shared_ptr<const AnimatorController> Controller(const char* text) {
  std::string error;
  auto c = AnimatorController::Parse(text, error);
  EXPECT_TRUE(c) << error;
  return c;
}

// Notes the frame of every event it is registered for.
class Receiver : public Component {
 public:
  // The callback is registered under this component, which is what lets RemoveEventReceivers drop
  // it later. It captures the name by value, since the argument may be a temporary, and runs
  // onEvent last, so the event is already noted when a test's hook changes the animator.
  void Listen(Animator& anim, const std::string& name) {
    anim.AddEventReceiver(name, *this, [this, name](const AnimationEvent& e) {
      heard.push_back(name + "@" + std::to_string(Time::frameCount()));
      lastInt = e.intParameter;
      if (onEvent) onEvent();
    });
  }
  std::vector<std::string> heard;
  int lastInt = 0;
  std::function<void()> onEvent;
};

// Gives each test its own current scene with one object carrying both animator and receiver. The
// scene is loaded but not stepped, so the first Frames(1) is frame 1. The receiver hears nothing
// until a test calls Listen.
class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    scene.MakeCurrent();
    model = &scene.CreateObject("Model");
    anim = &model->AddComponent<Animator>();
    receiver = &model->AddComponent<Receiver>();
    scene.Load();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(kStep);
  }
  Scene scene;
  // These point at objects that belong to the scene and are valid only while it keeps them.
  GameObject* model = nullptr;
  Animator* anim = nullptr;
  Receiver* receiver = nullptr;
};

TEST_F(AnimatorTest, TheHitEventFiresAtItsClipTimeOncePerLoop) {
  anim->SetController(Controller(kSoldier));
  receiver->Listen(*anim, "OnAttackBegin");
  EXPECT_EQ(anim->currentStateName(), "Stand");
  EXPECT_EQ(anim->GetInteger("state"), 1);

  anim->SetInteger("state", 3);
  Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Attack") << "the parameter counts in the frame it was set";
  EXPECT_EQ(anim->currentClip()->name, "Attack");
  // The frame that switches state enters the clip at time 0 and adds no time of its own; the clip
  // starts to move in the following frame.
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
  // Twenty frames after entry the clip stands at 0.333 s, one frame short of the hit.
  Frames(20);
  EXPECT_TRUE(receiver->heard.empty()) << "0.35 s have not passed yet";
  Frames(1);
  EXPECT_EQ(receiver->heard, std::vector<std::string>{"OnAttackBegin@22"});
  EXPECT_EQ(receiver->lastInt, 7);
  EXPECT_NEAR(anim->normalizedTime(), 0.35f / 0.8f, 1e-4f);
  Frames(110);
  // Entry in frame 1 plus 21 frames gives 22, and each loop adds 48: 70, then 118. The run ends at
  // frame 132, before the next hit at 166.
  EXPECT_EQ(receiver->heard, (std::vector<std::string>{"OnAttackBegin@22", "OnAttackBegin@70", "OnAttackBegin@118"}));
  EXPECT_GT(anim->normalizedTime(), 2);
  EXPECT_LT(anim->clipTime(), 0.8f);
}

TEST_F(AnimatorTest, LeavingTheClipBeforeItsHitRaisesNothing) {
  anim->SetController(Controller(kSoldier));
  receiver->Listen(*anim, "OnAttackBegin");
  anim->SetInteger("state", 3);
  // The attack is entered in frame 1, so only 14 frames of it have played, about 0.23 s, when Run
  // takes over.
  Frames(15);
  anim->SetInteger("state", 2);
  Frames(60);
  EXPECT_EQ(anim->currentStateName(), "Run");
  EXPECT_TRUE(receiver->heard.empty());
}

TEST_F(AnimatorTest, EventsReachReceiversOnChildrenWhileTheirObjectIsActive) {
  anim->SetController(Controller(kSoldier));
  Receiver& child = model->AddChild("Child").AddComponent<Receiver>();
  Receiver& hidden = model->AddChild("Hidden").AddComponent<Receiver>();
  Receiver& gone = model->AddChild("Gone").AddComponent<Receiver>();
  Receiver& removed = model->AddChild("Removed").AddComponent<Receiver>();
  for (Receiver* r : {&child, &hidden, &gone, &removed}) r->Listen(*anim, "OnAttackBegin");
  hidden.gameObject().SetActive(false);
  anim->RemoveEventReceivers(removed);
  // After this the reference gone must not be used, so its list is not checked. That the frames
  // below run through with its registration still made is the point of including it.
  scene.Destroy(&gone.gameObject());
  anim->SetInteger("state", 3);
  Frames(22);
  EXPECT_EQ(child.heard, std::vector<std::string>{"OnAttackBegin@22"});
  EXPECT_TRUE(hidden.heard.empty());
  EXPECT_TRUE(removed.heard.empty());
}

TEST_F(AnimatorTest, ATriggerPlaysThePopOnceAndIsConsumed) {
  anim->SetController(Controller(kTile));
  for (const char* name : {"OnPopBegin", "OnPopEnd"}) receiver->Listen(*anim, name);
  anim->SetTrigger("merge");
  EXPECT_TRUE(anim->GetBool("merge"));
  Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Pop");
  EXPECT_FALSE(anim->GetBool("merge")) << "the transition consumed the trigger";
  Frames(30);
  // An event at time 0 comes with the first advance after entry, so the pop entered in frame 1
  // begins at 2 and ends 18 frames after entry, at 19. The clip lists the end event first, yet
  // they are raised by time.
  EXPECT_EQ(receiver->heard, (std::vector<std::string>{"OnPopBegin@2", "OnPopEnd@19"}));
  EXPECT_EQ(anim->currentStateName(), "Idle") << "back at the clip's end, in the same frame";

  // Set twice before a frame: one pop. Set during the pop: it restarts.
  receiver->heard.clear();
  anim->SetTrigger("merge");
  anim->SetTrigger("merge");
  Frames(5);
  anim->SetTrigger("merge");
  Frames(30);
  // The second pop is entered in frame 32 and begins at 33. The new trigger re-enters the state in
  // frame 37, so the interrupted pop has no end event; the restarted one begins at 38 and ends at
  // 37 + 18 = 55.
  EXPECT_EQ(receiver->heard, (std::vector<std::string>{"OnPopBegin@33", "OnPopBegin@38", "OnPopEnd@55"}));
}

TEST_F(AnimatorTest, PlayJumpsIntoAStateAndResetTriggerClearsATrigger) {
  auto c = Controller(kTile);
  anim->SetController(c);
  Frames(1);
  anim->Play("Pop", 0.5f);
  // The second argument of Play is a share of the clip, not seconds: 0.5 of 0.3 s is 0.15 s.
  EXPECT_NEAR(anim->clipTime(), 0.15f, 1e-5f);
  anim->SetTrigger("merge");
  anim->ResetTrigger("merge");
  EXPECT_FALSE(anim->GetBool("merge"));
  Frames(20);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, RebindAndReEnablingReturnToTheDefaults) {
  anim->SetController(Controller(kTile));
  anim->SetBool("shown", false);
  anim->SetFloat("size", 2);
  anim->SetTrigger("merge");
  Frames(3);
  ASSERT_EQ(anim->currentStateName(), "Pop");
  // Left pending on purpose, so that Rebind has an unconsumed trigger to clear besides the state
  // and the changed values.
  anim->SetTrigger("merge");
  anim->Rebind();
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
  EXPECT_TRUE(anim->GetBool("shown"));
  EXPECT_FLOAT_EQ(anim->GetFloat("size"), 0.5f);
  EXPECT_FALSE(anim->GetBool("merge"));

  anim->SetFloat("size", 3);
  anim->SetTrigger("merge");
  Frames(2);
  model->SetActive(false);
  Frames(2);
  EXPECT_EQ(anim->currentStateName(), "Pop") << "kept while switched off";
  model->SetActive(true);
  // Checked without a frame in between: switching the object on again resets the animator at once,
  // not at the next step.
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(anim->GetFloat("size"), 0.5f);
}

TEST_F(AnimatorTest, AReceiverThatResetsOrHidesTheAnimatorEndsThatAdvance) {
  // Two events at the same moment: the first one's receiver changes the animator.
  constexpr const char* kTwin = R"({
    "parameters": [{"name": "state", "type": "int"}],
    "clips": [{"name": "Hit", "length": 0.5, "loop": true,
               "events": [{"time": 0.1, "function": "First"}, {"time": 0.1, "function": "Second"}]}],
    "states": [{"name": "Wait"}, {"name": "Hit", "clip": "Hit"}],
    "transitions": [{"from": "Wait", "to": "Hit", "conditions": [{"parameter": "state", "mode": "equals", "value": 1}]}]
  })";
  // Each case names a way to disturb the animator from inside the first event, and the state
  // expected afterwards. After a rebind, state is back at 0, so the transition out of Wait can't
  // fire again. A deactivated animator keeps its state, and one without a controller has an empty
  // state name.
  struct Case {
    const char* how;
    std::function<void(Animator&, GameObject&)> act;
    const char* stateAfter;
  };
  const Case cases[] = {
      {"rebind", [](Animator& a, GameObject&) { a.Rebind(); }, "Wait"},
      {"deactivate", [](Animator&, GameObject& obj) { obj.SetActive(false); }, "Hit"},
      {"other controller", [](Animator& a, GameObject&) { a.SetController(nullptr); }, ""},
  };
  for (const Case& c : cases) {
    anim->SetController(Controller(kTwin));
    // The deactivate case leaves the object switched off. Switching it on resets parameters to
    // their defaults, so this has to come before SetInteger below.
    model->SetActive(true);
    receiver->heard.clear();
    receiver->Listen(*anim, "First");
    receiver->Listen(*anim, "Second");
    receiver->onEvent = [&] { c.act(*anim, *model); };
    anim->SetInteger("state", 1);
    Frames(8);
    // Hit is entered in the first of the eight frames and 0.1 s is six frames, so the event falls
    // in the seventh, one before the current count. Second is missing because the advance stopped
    // after the first receiver.
    EXPECT_EQ(receiver->heard, std::vector<std::string>{"First@" + std::to_string(scene.frameCount() - 1)}) << c.how;
    EXPECT_EQ(anim->currentStateName(), c.stateAfter) << c.how;
    // The hook refers to this round's case and the registrations would add up over the rounds, so
    // both are cleared before the next one.
    receiver->onEvent = nullptr;
    anim->RemoveEventReceivers(*receiver);
  }
}

TEST_F(AnimatorTest, AParameterSetAfterManyQuietFramesStillSwitchesAtTheNextFrame) {
  anim->SetController(Controller(kSoldier));
  Frames(30);
  EXPECT_EQ(anim->currentStateName(), "Stand");
  anim->SetInteger("state", 3);
  Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Attack");
  Frames(30);
  anim->SetInteger("state", 3);  // the same value: no new entry
  Frames(1);
  // After 31 frames in the attack the clip is at about 0.52 s; a new entry would have put it back
  // to 0.
  EXPECT_GT(anim->clipTime(), 0.4f);
  anim->SetInteger("state", 1);
  Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Stand");
  anim->Play("Run");
  Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Stand") << "the state parameter still asks for Stand";
}

TEST_F(AnimatorTest, AReceiverMayInstallAnotherControllerDuringItsEvent) {
  anim->SetController(Controller(kSoldier));  // the animator alone holds it
  anim->SetInteger("state", 3);
  receiver->Listen(*anim, "OnAttackBegin");
  // Replacing the controller here drops the animator's reference to the old one while that
  // controller's event is still being raised, so the running advance must not depend on it staying
  // installed.
  receiver->onEvent = [this] { anim->SetController(Controller(kTile)); };
  Frames(30);
  ASSERT_EQ(receiver->heard.size(), 1u);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->SetTrigger("merge");
  Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Pop");
}

TEST_F(AnimatorTest, ALongFrameRaisesEveryLoopItCovers) {
  anim->SetController(Controller(kSoldier));
  receiver->Listen(*anim, "OnAttackBegin");
  anim->SetInteger("state", 3);
  Frames(1);
  // One call covers two and a half loops of 0.8 s. The next hit would be at 2.75 s, so exactly
  // three are raised.
  anim->Advance(2.0f);  // hits at 0.35, 1.15 and 1.95
  EXPECT_EQ(receiver->heard.size(), 3u);
}

TEST_F(AnimatorTest, UnknownParametersAreReportedAndIgnored) {
  anim->SetController(Controller(kSoldier));
  Debug::ClearHistory();
  anim->SetTrigger("nope");
  anim->SetBool("state", true);
  EXPECT_EQ(anim->GetInteger("nope"), 0);
  EXPECT_EQ(anim->GetInteger("state"), 1);
  // Only the two setters report. Reading an unknown parameter gives 0 silently, and the bool
  // written to an int parameter leaves its default of 1 in place.
  ASSERT_EQ(Debug::history().size(), 2u);
  EXPECT_NE(Debug::history()[0].find("no parameter 'nope'"), std::string::npos) << Debug::history()[0];
  EXPECT_NE(Debug::history()[1].find("'state' is a int, not a bool"), std::string::npos) << Debug::history()[1];
}

TEST_F(AnimatorTest, WithoutAControllerParametersAreMadeOnFirstUse) {
  anim->SetInteger("state", 4);
  anim->SetTrigger("fight");
  EXPECT_EQ(anim->GetInteger("state"), 4);
  EXPECT_TRUE(anim->GetBool("fight"));
  EXPECT_EQ(anim->currentStateName(), "");
  Frames(3);
  EXPECT_TRUE(anim->GetBool("fight")) << "nothing consumes it";
  anim->Rebind();
  // With no controller there are no declared defaults to return to, so the values made on first
  // use go back to 0 and false.
  EXPECT_EQ(anim->GetInteger("state"), 0);
  EXPECT_FALSE(anim->GetBool("fight"));
}

TEST_F(AnimatorTest, AnEventWithoutReceiverIsReportedOnce) {
  anim->SetController(Controller(kSoldier));
  anim->SetInteger("state", 3);
  Debug::ClearHistory();
  // Covers four hits, at frames 22, 70, 118 and 166, yet a single report is expected. The
  // fixture's receiver is there but was never registered for the event.
  Frames(200);
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history()[0].find("'OnAttackBegin' has no receiver"), std::string::npos);
}

TEST(AnimatorController, BadDescriptionsAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each description is meant to fail for one reason, and the text beside it is a fragment of the
  // expected message, often with the path of the faulty entry. The last one also uses an
  // undeclared parameter, but the bad mode is what gets reported.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"states": []})", "no states"},
      {R"({"states": [{"clip": "A"}]})", "states[0].name is missing"},
      {R"({"states": [{"name": "A", "clip": "Missing"}]})", "no clip 'Missing'"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "'A' is declared twice"},
      {R"({"parameters": [{"name": "p", "type": "color"}], "states": [{"name": "A"}]})", "parameters[0].type"},
      {R"({"parameters": [{"name": "p", "type": "int", "default": 1.5}], "states": [{"name": "A"}]})",
       "parameters[0].default must be a whole number"},
      {R"({"clips": [{"name": "C", "length": 0}], "states": [{"name": "A"}]})", "length must be at least"},
      {R"({"clips": [{"name": "C", "length": "long"}], "states": [{"name": "A"}]})",
       "clips[0].length must be a number"},
      {R"({"clips": [{"name": "C", "length": 1, "events": [{"time": 2, "function": "F"}]}],
          "states": [{"name": "A"}]})",
       "outside the clip"},
      {R"({"states": [{"name": "A"}], "defaultState": "B"})", "default state 'B'"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})", "unknown state"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A"}]})",
       "needs a condition or an exit time"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A",
          "conditions": [{"parameter": "q", "mode": "if"}]}]})", "unknown parameter 'q'"},
      {R"({"parameters": [{"name": "t", "type": "trigger"}], "states": [{"name": "A"}],
          "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "t", "mode": "equals"}]}]})",
       "does not suit the type"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A",
          "conditions": [{"parameter": "t", "mode": "sometimes"}]}]})", "transitions[0].conditions[0].mode"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AnimatorController::Parse(c.json, error), nullptr) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << "\n  gave: " << error;
  }
  std::string error;
  EXPECT_EQ(AnimatorController::Load("no/such/controller.json", error), nullptr);
  EXPECT_NE(error.find("no/such/controller.json"), std::string::npos);
}

TEST(AnimatorController, DescriptionsWrittenInCodeAreResolvedByName) {
  AnimatorController c;
  c.parameters.push_back({.name = "state", .type = AnimatorParameterType::Int, .defaultInt = 1});
  c.clips.push_back({.name = "Attack",
                     .length = 0.8f,
                     .loop = true,
                     .events = {{.time = 0.5f, .functionName = "Late"}, {.time = 0.1f, .functionName = "Early"}}});
  c.states.push_back({.name = "Stand"});
  c.states.push_back({.name = "Attack", .clip = "Attack"});
  c.transitions.push_back(
      {.from = "*",
       .to = "Attack",
       .conditions = {{.parameter = "state", .mode = AnimatorConditionMode::Greater, .threshold = 2}}});
  std::string error;
  // Resolve turns the names into indexes and has to run before they are read. Attack is the second
  // state, hence toIndex 1, while its clip and the parameter are the first of their lists, hence
  // 0.
  ASSERT_TRUE(c.Resolve(error)) << error;
  EXPECT_EQ(c.states[1].clipIndex, 0);
  EXPECT_EQ(c.transitions[0].toIndex, 1);
  EXPECT_EQ(c.transitions[0].conditions[0].parameterIndex, 0);
  EXPECT_EQ(c.clips[0].events[0].functionName, "Early") << "events are sorted by time";
}

}  // namespace
}  // namespace sl
