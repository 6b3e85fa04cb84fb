// Pointer input: the per-frame snapshot, the topmost hit area, and which
// object receives press, enter, exit, release and click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HitArea.h"
#include "platform/Input.h"
#include "platform/PointerHandlers.h"
#include "platform/Scene.h"

namespace sl {
namespace {

// The tests queue pointer events with Input's Inject functions and then step the scene, because a
// frame has to take the events before the button state changes or handlers are called. Test
// components append each call to a shared log, which the tests compare as a whole, so a missing,
// extra or misplaced call fails as well as a wrong one. Hit areas can also be asked directly
// through Raycast, which needs no frame. The last test checks the shape of a single area without
// any events.
constexpr float kStep = 1.0f / 60;
using Log = std::vector<std::string>;

// Writes "<event> <object>" (with the button when it is not the primary one).
class Handler : public Component,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler,
                public IPointerEnterHandler,
                public IPointerExitHandler {
 public:
  explicit Handler(Log& log) : mLog(log) {}
  void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(const PointerEventData& e) override { Note("click", e); }
  void OnPointerEnter(const PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(const PointerEventData& e) override { Note("exit", e); }
  std::function<void()> onDown;

 private:
  void Note(const char* what, const PointerEventData& e) {
    // Button 0 adds no suffix, so a primary press reads "down Btn" and the same press with button
    // 1 reads "down Btn b1".
    mLog.push_back(std::string(what) + " " + gameObject().name() + (e.button ? " b" + std::to_string(e.button) : ""));
    // The callback runs after the entry is written, so whatever it causes can only appear behind
    // "down" in the log.
    if (std::string(what) == "down" && onDown) onDown();
  }
  Log& mLog;
};

// Only enter and exit, for objects that follow a drag.
class Hover : public Component, public IPointerEnterHandler {
 public:
  explicit Hover(Log& log) : mLog(log) {}
  void OnPointerEnter(const PointerEventData&) override { mLog.push_back("enter " + gameObject().name()); }

 private:
  Log& mLog;
};

class InputTest : public ::testing::Test {
 protected:
  // The Input calls name no scene, so the fixture makes its own scene the current one before a
  // test body runs.
  InputTest() { scene.MakeCurrent(); }
  // The rect is x, y, width and height on the screen and does not depend on the parent: {60, 60,
  // 40, 40} reaches to 100, 100. The parent only decides the drawing order and which ancestors may
  // receive the events.
  GameObject& Area(GameObject& parent, const std::string& name, Rect rect, float key = 0) {
    GameObject& obj = parent.AddChild(name);
    HitArea& area = obj.AddComponent<HitArea>();
    area.SetScreenRect(rect);
    area.SetSortKey(key);
    return obj;
  }
  GameObject& Area(const std::string& name, Rect rect, float key = 0) { return Area(scene.root(), name, rect, key); }
  void Frame() { scene.Step(kStep); }
  Scene scene;
  Log log;
};

TEST_F(InputTest, ThePressAndReleaseOfOneFrameAreBothSeenInIt) {
  scene.Load();
  // All three events fall into one frame. The button ends released, so both edges are reported
  // while the held state is false.
  Input::InjectPointerDown({10, 20});
  Input::InjectPointerMove({30, 40});
  Input::InjectPointerUp({50, 60});
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "nothing before the frame takes the events";
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The position is that of the last event taken, here the release.
  EXPECT_EQ(Input::mousePosition(), (Vector3{50, 60, 0}));
  // A frame without events must clear both edges, or one click would be seen twice.
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, DownHeldAndUpHoldForTheirFramesOnly) {
  scene.Load();
  struct Step {
    void (*inject)();
    bool down, held, up;
  };
  // The rows share one input state and run in order, so each expectation builds on the rows before
  // it. Moving or removing a row changes what the later ones should see.
  const Step steps[] = {
      {[] { Input::InjectPointerDown({1, 1}); }, true, true, false},
      {[] {}, false, true, false},
      {[] { Input::InjectPointerMove({5, 5}); }, false, true, false},
      {[] { Input::InjectPointerUp({5, 5}); }, false, false, true},
      {[] {}, false, false, false},
      {[] { Input::InjectPointerUp({5, 5}); }, false, false, false},  // a release without a press
      {[] { Input::InjectPointerDown({1, 1}, 1); }, false, false, false},  // another button
  };
  int frame = 0;
  for (const Step& s : steps) {
    s.inject();
    Frame();
    ++frame;
    EXPECT_EQ(Input::GetMouseButtonDown(0), s.down) << "frame " << frame;
    EXPECT_EQ(Input::GetMouseButton(0), s.held) << "frame " << frame;
    EXPECT_EQ(Input::GetMouseButtonUp(0), s.up) << "frame " << frame;
  }
  // The last row pressed button 1 in the latest frame, so its edge is still visible here. Button 5
  // was never pressed and reads as false.
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButtonDown(5));
}

TEST_F(InputTest, TheTopmostHitAreaWins) {
  GameObject& back = Area("Back", {0, 0, 100, 100});
  GameObject& front = Area("Front", {0, 0, 50, 50}, 1);
  GameObject& later = Area("Later", {60, 60, 40, 40});  // same key as Back, later in the hierarchy
  GameObject& child = Area(back, "Child", {0, 60, 10, 10});  // same key as Back, drawn after it
  // Off and Disabled cover the whole square with the highest key, 5. They would win at every point
  // inside it if an inactive object or a switched-off component still counted.
  GameObject& off = Area("Off", {0, 0, 100, 100}, 5);
  off.SetActive(false);
  GameObject& disabled = Area("Disabled", {0, 0, 100, 100}, 5);
  disabled.GetComponent<HitArea>()->SetEnabled(false);
  scene.Load();

  struct Case {
    Vector2 at;
    GameObject* hit;
  };
  // At 10,10 key 1 beats key 0. At 70,10 only Back is left, as Later begins at y 60. At 70,70 and
  // 5,65 the keys are equal and the object drawn later wins. The point at 150 lies outside every
  // area, so the result is null.
  for (Case c : {Case{{10, 10}, &front}, Case{{70, 10}, &back}, Case{{70, 70}, &later}, Case{{5, 65}, &child},
                 Case{{150, 10}, nullptr}}) {
    HitArea* area = Input::Raycast(c.at);
    EXPECT_EQ(area ? &area->gameObject() : nullptr, c.hit) << c.at.x << "," << c.at.y;
  }
  // No frame runs between these moves and the raycast, so a new sibling order has to count at
  // once.
  later.SetAsLastSibling();
  back.SetAsLastSibling();  // now Back's branch draws last
  EXPECT_EQ(&Input::Raycast({70, 70})->gameObject(), &back);
}

TEST_F(InputTest, APressGoesToTheNearestObjectWithHandlersAndAMaskSwallowsIt) {
  GameObject& button = scene.CreateObject("Button");
  button.AddComponent<Handler>(log);
  Area(button, "Label", {0, 0, 10, 10});  // the hit area is on a child without handlers
  Area("Under", {20, 0, 10, 10}).AddComponent<Handler>(log);
  // The search for handlers goes up from the hit object through its parents. Under is only a
  // sibling of Mask, so the second press finds no receiver.
  Area("Mask", {20, 0, 10, 10}, 1);  // on top of Under, without handlers
  scene.Load();

  // Both clicks are queued before one frame and are handled in the order they were injected.
  Input::InjectPointerDown({5, 5});
  Input::InjectPointerUp({5, 5});
  Input::InjectPointerDown({25, 5});
  Input::InjectPointerUp({25, 5});
  Frame();
  EXPECT_EQ(log, (Log{"enter Button", "down Button", "up Button", "click Button", "exit Button"}))
      << "Under, below the mask, hears nothing";
}

TEST_F(InputTest, DraggingEntersTilesWhilePressedAndTheReleaseGoesToThePressedTile) {
  GameObject& board = scene.CreateObject("Board");
  board.AddComponent<Hover>(log);  // the parent all tiles share: never entered by moves between tiles
  for (int i = 0; i < 3; ++i)
    Area(board, "Tile" + std::to_string(i), {i * 10.0f, 0, 10, 10}).AddComponent<Handler>(log);
  scene.Load();

  Input::InjectPointerMove({5, 5});  // not pressed: nothing
  Frame();
  EXPECT_TRUE(log.empty());

  Input::InjectPointerDown({5, 5});
  Frame();
  // Enter runs from the hit object up through its parents, so the tile comes before the board.
  EXPECT_EQ(log, (Log{"enter Tile0", "enter Board", "down Tile0"}));
  log.clear();
  // The tiles cover x 0 to 10, 10 to 20 and 20 to 30. Both moves end in Tile1, so the second one
  // adds no entry.
  Input::InjectPointerMove({15, 5});
  Input::InjectPointerMove({16, 5});
  Frame();
  Input::InjectPointerMove({25, 5});
  Frame();
  EXPECT_EQ(log, (Log{"exit Tile0", "enter Tile1", "exit Tile1", "enter Tile2"}));
  log.clear();
  Input::InjectPointerUp({25, 5});
  Frame();
  // The release goes to the object that took the press, the exit to the one now under the pointer.
  EXPECT_EQ(log, (Log{"up Tile0", "exit Tile2"})) << "no click: released over another tile";

  log.clear();
  Input::InjectPointerDown({5, 5});
  Input::InjectPointerUp({15, 5});  // moved and released in one event
  Frame();
  // The release is at another place than the press, so the change of tile is handled before the
  // release. Board is entered again because the earlier release had ended the hover.
  EXPECT_EQ(log, (Log{"enter Tile0", "enter Board", "down Tile0", "exit Tile0", "enter Tile1", "up Tile0",
                      "exit Tile1"}));
}

TEST_F(InputTest, OtherButtonsReachHandlersWithTheirNumber) {
  Area("Btn", {0, 0, 10, 10}).AddComponent<Handler>(log);
  scene.Load();
  Input::InjectPointerDown({5, 5}, 1);
  Input::InjectPointerUp({5, 5}, 1);
  Frame();
  EXPECT_EQ(log, (Log{"enter Btn b1", "down Btn b1", "up Btn b1", "click Btn b1", "exit Btn b1"}));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
}

TEST_F(InputTest, APressedObjectSwitchedOffOrDestroyedGetsNoRelease) {
  GameObject& a = Area("A", {0, 0, 10, 10});
  a.AddComponent<Handler>(log);
  GameObject& b = Area("B", {20, 0, 10, 10});
  Handler& bh = b.AddComponent<Handler>(log);
  scene.Load();

  Input::InjectPointerDown({5, 5});
  Frame();
  a.SetActive(false);
  // Deactivating the object takes its area out of the raycast at once, without a frame.
  EXPECT_EQ(Input::Raycast({5, 5}), nullptr);
  Input::InjectPointerUp({5, 5});
  Frame();
  EXPECT_EQ(log, (Log{"enter A", "down A"}));

  log.clear();
  bh.onDown = [&] { scene.Destroy(&b); };  // gone at the end of the press's frame
  Input::InjectPointerDown({25, 5});
  Frame();
  Input::InjectPointerMove({26, 5});
  Input::InjectPointerUp({26, 5});
  Frame();
  EXPECT_EQ(log, (Log{"enter B", "down B"}));
  // The snapshot still reports the release although no object was left to hear it.
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, HandlersMayMoveHitAreasAndEventsTheyInjectWaitForTheNextFrame) {
  GameObject& btn = Area("Btn", {0, 0, 10, 10});
  Handler& h = btn.AddComponent<Handler>(log);
  scene.Load();
  // The callback changes the hit area and the event queue while the press is still being
  // delivered.
  h.onDown = [&] {
    btn.GetComponent<HitArea>()->SetScreenRect({100, 100, 10, 10});
    Input::InjectPointerUp({105, 105});
  };
  Input::InjectPointerDown({5, 5});
  Frame();
  EXPECT_EQ(log, (Log{"enter Btn", "down Btn"}));
  // The release injected by the handler is not part of this frame, so the button still counts as
  // held.
  EXPECT_TRUE(Input::GetMouseButton(0));
  Frame();
  // The release at 105,105 lies inside the moved area. It is over the pressed object, so it also
  // makes a click.
  EXPECT_EQ(log, (Log{"enter Btn", "down Btn", "up Btn", "click Btn", "exit Btn"}));
}

TEST(HitArea, RectSourceAndPolygonDecideTheShape) {
  Scene scene;
  GameObject& obj = scene.CreateObject("Obj");
  HitArea& area = obj.AddComponent<HitArea>();
  EXPECT_FALSE(area.Contains({0, 0})) << "empty until given a shape";

  float x = 0;
  area.SetRectSource([&] { return Rect{x, 0, 10, 10}; });
  EXPECT_TRUE(area.Contains({5, 5}));
  x = 20;
  EXPECT_FALSE(area.Contains({5, 5})) << "asked again at every test";
  EXPECT_TRUE(area.Contains({25, 5}));

  // The polygon replaces the rect source: 25,5 was inside the rect and is outside now.
  area.SetScreenPolygon({{0, 0}, {10, 0}, {0, 10}});  // a triangle
  EXPECT_TRUE(area.Contains({2, 2}));
  // This point is inside the triangle's bounding box but beyond its slanted side, where x + y is
  // 10.
  EXPECT_FALSE(area.Contains({8, 8}));
  EXPECT_FALSE(area.Contains({25, 5}));
}

}  // namespace
}  // namespace sl
