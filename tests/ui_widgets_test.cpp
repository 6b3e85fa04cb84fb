// The small game widgets: the safe-area panel, the press button with its
// long press, tab cells, the gray switch and the invisible hit area.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Debug.h"
#include "platform/EmptyGraphic.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "ui/GrayGraphic.h"
#include "ui/PressButton.h"
#include "ui/SafeArea.h"
#include "ui/TabCell.h"

namespace sl {
namespace {

// One frame at 60 a second, so the frame counts in these tests turn into time by dividing by 60:
// 30 frames are 0.5 s, 10 frames about 0.17 s.
constexpr float kStep = 1.0f / 60;

// A scene with a root canvas on a headless screen.
class WidgetFixture : public ::testing::Test {
 protected:
  // Screen holds global state, so it is reset before the scene is built on it. The default canvas
  // name is the one SafeArea looks for; a derived fixture can pass another to test the case where
  // that lookup fails.
  explicit WidgetFixture(const char* canvasName = SafeArea::kCanvasName) {
    Screen::Reset();
    scene.MakeCurrent();
    canvasObj = &scene.CreateObject(canvasName);
    canvas = &canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<RectTransform>();
  }
  // Puts the global screen back, or a size or safe area set by one test would leak into the next.
  ~WidgetFixture() override { Screen::Reset(); }

  // Both anchors sit on the parent's lower left corner, so the position is a plain offset from
  // that corner and the size delta is the full size. A child at {360, 640} sized {200, 100} covers
  // x 260 to 460 and y 590 to 690.
  GameObject& Child(GameObject& parent, const std::string& name, Vector2 centre, Vector2 size) {
    GameObject& obj = parent.AddChild(name);
    RectTransform& rt = obj.AddComponent<RectTransform>();
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetAnchoredPosition(centre);
    rt.SetSizeDelta(size);
    return obj;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(kStep);
  }
  // Loads the scene and lets its controls be on show long enough to take presses.
  void LoadShown() {
    scene.Load();
    while (scene.time() < Selectable::kFreshSeconds) scene.Step(kStep);
  }

  Scene scene;
  // Borrowed pointers into the scene above; the fixture never frees them.
  GameObject* canvasObj = nullptr;
  Canvas* canvas = nullptr;
};

// ----------------------------------------------------------------- safe area

class SafeAreaTest : public WidgetFixture {
 protected:
  // TEST_F builds its fixture without arguments, so this forwards the usual canvas name to the
  // constructor that does the work.
  SafeAreaTest() : SafeAreaTest(SafeArea::kCanvasName) {}
  explicit SafeAreaTest(const char* canvasName) : WidgetFixture(canvasName) {
    panelObj = &canvasObj->AddChild("SafeArea");
    panel = &panelObj->AddComponent<RectTransform>();
    // Starts the panel at anchors {0, 0} to {1, 1}. The tests that expect no fit compare against
    // these values.
    panel->Stretch();
    safeArea = &panelObj->AddComponent<SafeArea>();
  }
  // The tolerance is far below one pixel: on a side of 1280 a pixel is about 0.0008 of the
  // surface, so a fit that is off by one pixel still fails.
  void ExpectAnchors(Vector2 min, Vector2 max, const std::string& what) {
    EXPECT_NEAR(panel->anchorMin().x, min.x, 1e-5) << what;
    EXPECT_NEAR(panel->anchorMin().y, min.y, 1e-5) << what;
    EXPECT_NEAR(panel->anchorMax().x, max.x, 1e-5) << what;
    EXPECT_NEAR(panel->anchorMax().y, max.y, 1e-5) << what;
  }
  GameObject* panelObj = nullptr;
  RectTransform* panel = nullptr;
  SafeArea* safeArea = nullptr;
};

// The minimum anchor is the safe area's near edge divided by the surface size, the maximum its far
// edge, which is position plus size. For the portrait notch that is 102 / 2436 = 0.042 and (102 +
// 2202) / 2436 = 0.946.
TEST_F(SafeAreaTest, TheAnchorsAreTheSafeAreasShareOfTheSurface) {
  struct Case {
    const char* name;
    int width, height;
    Rect safe;
    Vector2 min, max;
  };
  const Case cases[] = {
      {"whole screen", 720, 1280, {0, 0, 720, 1280}, {0, 0}, {1, 1}},
      {"notch and home bar, portrait", 1125, 2436, {0, 102, 1125, 2202}, {0, 102.0f / 2436}, {1, 2304.0f / 2436}},
      {"notch, landscape", 2436, 1125, {132, 63, 2172, 1062}, {132.0f / 2436, 63.0f / 1125}, {2304.0f / 2436, 1}},
      {"punch hole only at the top", 1080, 2400, {0, 0, 1080, 2310}, {0, 0}, {1, 2310.0f / 2400}},
  };
  for (const Case& c : cases) {
    // Clears the safe area left by the previous case before this one sets its own.
    Screen::Reset();
    Screen::SetSize(c.width, c.height);
    Screen::SetSafeArea(c.safe);
    Scene fresh;  // each case starts the component anew
    fresh.MakeCurrent();
    GameObject& root = fresh.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& obj = root.AddChild("SafeArea");
    RectTransform& rt = obj.AddComponent<RectTransform>();
    rt.Stretch();
    SafeArea& sa = obj.AddComponent<SafeArea>();
    fresh.Load();
    // The fit is checked after load and one frame, so the test does not depend on which of the two
    // applies it.
    fresh.Step(kStep);
    EXPECT_EQ(sa.canvas(), root.GetComponent<Canvas>()) << c.name;
    EXPECT_EQ(sa.currentSafeArea(), c.safe) << c.name;
    EXPECT_NEAR(rt.anchorMin().x, c.min.x, 1e-5) << c.name;
    EXPECT_NEAR(rt.anchorMin().y, c.min.y, 1e-5) << c.name;
    EXPECT_NEAR(rt.anchorMax().x, c.max.x, 1e-5) << c.name;
    EXPECT_NEAR(rt.anchorMax().y, c.max.y, 1e-5) << c.name;
    // With zero offsets the panel covers exactly the safe area.
    const Rect r = rt.WorldRect();
    // These values are pixels, not fractions, hence the wider tolerance of a hundredth of a pixel.
    EXPECT_NEAR(r.x, c.safe.x, 1e-2) << c.name;
    EXPECT_NEAR(r.y, c.safe.y, 1e-2) << c.name;
    EXPECT_NEAR(r.width, c.safe.width, 1e-2) << c.name;
    EXPECT_NEAR(r.height, c.safe.height, 1e-2) << c.name;
  }
  // The local scenes have gone out of scope, so the fixture's own scene becomes the current one
  // again before teardown.
  scene.MakeCurrent();
}

// Three phases share one component: anchors moved by hand must survive, a new safe area must
// overwrite them, and resetting the safe area must bring back the full surface.
TEST_F(SafeAreaTest, AChangedSafeAreaIsRefittedInTheNextFrameAndAnUnchangedOneIsLeftAlone) {
  scene.Load();
  Frames(1);
  ExpectAnchors({0, 0}, {1, 1}, "at start");

  // The layout may move the anchors; as long as the device does not change, they stay.
  panel->SetAnchors({0.1f, 0.1f}, {0.9f, 0.9f});
  // A component that wrote its anchors in every frame would put back 0 and 1 here.
  Frames(3);
  ExpectAnchors({0.1f, 0.1f}, {0.9f, 0.9f}, "no change of the device");

  // Rotation to landscape with a notch on the left.
  Screen::SetSize(1280, 720);
  // The left anchor becomes 64 / 1280 = 0.05 and the right one (64 + 1216) / 1280 = 1.
  Screen::SetSafeArea({64, 0, 1216, 720});
  Frames(1);
  ExpectAnchors({0.05f, 0}, {1, 1}, "after the rotation");
  EXPECT_EQ(safeArea->currentSafeArea(), (Rect{64, 0, 1216, 720}));
  EXPECT_EQ(panel->sizeDelta(), (Vector2{0, 0})) << "only the anchors are set";

  Screen::ResetSafeArea();
  Frames(1);
  ExpectAnchors({0, 0}, {1, 1}, "back to the whole screen");
}

// With a zero pixel rectangle the share of the surface cannot be computed; dividing would put
// infinities or NaN into the anchors.
TEST_F(SafeAreaTest, AnEmptySurfaceLeavesTheAnchorsAndRetriesWhenItGetsASize) {
  canvas->SetPixelRect({0, 0, 0, 0});
  Screen::SetSafeArea({0, 100, 720, 1080});
  scene.Load();
  Frames(2);
  ExpectAnchors({0, 0}, {1, 1}, "no division by an empty surface");
  // The safe area stays the same between the two checks. If the skipped fit had been remembered as
  // done, the component would see no change here and never fit the panel.
  canvas->ClearPixelRect();
  Frames(1);
  ExpectAnchors({0, 100.0f / 1280}, {1, 1180.0f / 1280}, "once the surface has a size");
}

// Names the root canvas differently, so the lookup by name finds nothing and the panel has to fall
// back on the canvas above it.
class SafeAreaWithoutRootCanvasTest : public SafeAreaTest {
 protected:
  SafeAreaWithoutRootCanvasTest() : SafeAreaTest("UICanvas") {}
};

TEST_F(SafeAreaWithoutRootCanvasTest, ThePanelIsFittedToTheCanvasItLiesOnAndThatIsLogged) {
  // Starts with an empty log, so the last entry read below comes from this test.
  Debug::ClearHistory();
  // On the 720 by 1280 screen this gives 64 / 1280 = 0.05 and (64 + 1152) / 1280 = 0.95.
  Screen::SetSafeArea({0, 64, 720, 1152});
  scene.Load();
  Frames(1);
  EXPECT_EQ(safeArea->canvas(), canvas);
  ExpectAnchors({0, 0.05f}, {1, 0.95f}, "fitted");
  // An ASSERT, because calling back() on an empty history would be undefined.
  ASSERT_FALSE(Debug::history().empty());
  EXPECT_NE(Debug::history().back().find("no Canvas"), std::string::npos) << Debug::history().back();
}

// The object has no RectTransform. Both the frame updates and a direct call must get by without
// one, and must not add one.
TEST_F(WidgetFixture, ASafeAreaWithoutALayoutRectangleDoesNothing) {
  GameObject& obj = canvasObj->AddChild("Loose");
  SafeArea& sa = obj.AddComponent<SafeArea>();
  Screen::SetSafeArea({0, 10, 720, 1200});
  scene.Load();
  Frames(2);
  sa.ApplySaftArea();
  EXPECT_EQ(obj.GetComponent<RectTransform>(), nullptr);
}

// -------------------------------------------------------------- press button

class PressButtonTest : public WidgetFixture {
 protected:
  PressButtonTest() {
    obj = &Child(*canvasObj, "PressButton", {360, 640}, {200, 100});
    obj->AddComponent<Image>();
    button = &obj->AddComponent<PressButton>();
    // Records the two flags in the order they arrive. {true, true} is the long press, sent while
    // the button is still held; {true, false} is sent on release, also after a long press, so a
    // long hold gives two reports.
    button->OnClick().Add(this, [this](bool pressed, bool longPress) { reports.emplace_back(pressed, longPress); });
  }
  GameObject* obj = nullptr;
  PressButton* button = nullptr;
  std::vector<std::pair<bool, bool>> reports;
};

// Runs small scripts of input against one button and compares the whole list of reports, so an
// extra report fails a case just as a missing one does.
TEST_F(PressButtonTest, TapsHoldsAndReleasesReportWhatTheyAre) {
  using Reports = std::vector<std::pair<bool, bool>>;
  // Steps: 'd'/'u' primary down/up, 's'/'t' secondary down/up, 'w' wait n frames,
  // 'h'/'v' hide/show the button's object.
  struct Step {
    char op;
    // Pointer and show steps run one frame unless told otherwise, which gives the injected input a
    // frame to be handled in.
    int frames = 1;
  };
  struct Case {
    const char* name;
    float longPressTime;
    bool interactable;
    std::vector<Step> steps;
    Reports expected;
  };
  const Reports tap{{true, false}};
  // With a limit of 0.5 s, holding for 40 frames (0.67 s) passes it and 10 frames (0.17 s) do not.
  // In the restart case the first hold of 20 frames is a tap, while the second lasts 35 frames
  // (0.58 s) and earns a long press by itself. Hiding the held button drops the press: neither the
  // timer nor the later release reports.
  const std::vector<Case> cases = {
      {"tap", 0.5f, true, {{'d'}, {'u'}, {'w', 60}}, tap},
      {"hold past the time", 0.5f, true, {{'d'}, {'w', 40}, {'u'}}, {{true, true}, {true, false}}},
      {"released before the time, the long press is cancelled", 0.5f, true, {{'d'}, {'w', 10}, {'u'}, {'w', 60}}, tap},
      {"long presses off", 0, true, {{'d'}, {'w', 120}, {'u'}}, tap},
      {"negative time is off too", -1, true, {{'d'}, {'w', 120}, {'u'}}, tap},
      {"secondary button", 0.5f, true, {{'s'}, {'w', 60}, {'t'}}, {}},
      {"not interactable", 0.5f, false, {{'d'}, {'w', 60}, {'u'}}, {}},
      {"a second press restarts the timer",
       0.5f,
       true,
       {{'d'}, {'w', 20}, {'u'}, {'d'}, {'w', 20}, {'w', 15}, {'u'}},
       {{true, false}, {true, true}, {true, false}}},
      {"hidden while held", 0.5f, true, {{'d'}, {'w', 5}, {'h'}, {'w', 60}, {'v'}, {'u'}, {'w', 60}}, {}},
  };
  LoadShown();
  for (const Case& c : cases) {
    reports.clear();
    button->LongPressTime = c.longPressTime;
    button->SetInteractable(c.interactable);
    // The cast cuts off the fraction, so one frame is added to get past the limit. The wait is
    // repeated per case because a case may have hidden the button and shown it again.
    Frames(int(Selectable::kFreshSeconds / kStep) + 1);  // on show long enough to take presses
    for (const Step& s : c.steps) {
      switch (s.op) {
        case 'd': Input::InjectPointerDown({360, 640}); break;
        case 'u': Input::InjectPointerUp({360, 640}); break;
        case 's': Input::InjectPointerDown({360, 640}, 1); break;
        case 't': Input::InjectPointerUp({360, 640}, 1); break;
        case 'h': obj->SetActive(false); break;
        case 'v': obj->SetActive(true); break;
        default: break;
      }
      // Runs for each kind of step; for 'w', which the switch leaves to its default, this is the
      // whole effect.
      Frames(s.frames);
    }
    EXPECT_EQ(reports, c.expected) << c.name;
    // Undoes a hide step, so the next case starts with the button on show.
    obj->SetActive(true);
  }
}

// Pins the moment of the report: 0.5 s at 60 frames a second is 30 counted frames, so 29 must stay
// silent and the next one must report.
TEST_F(PressButtonTest, TheLongPressIsReportedWhenItsTimeIsReached) {
  button->LongPressTime = 0.5f;
  LoadShown();
  Input::InjectPointerDown({360, 640});
  Frames(1);  // the press; the timer counts from the next frame
  Frames(29);
  EXPECT_TRUE(reports.empty()) << "29 frames are less than 0.5 s";
  Frames(1);
  // An ASSERT, since the next line reads the first element.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(true, true));
  Frames(60);
  EXPECT_EQ(reports.size(), 1u) << "reported once per press";
  Input::InjectPointerUp({360, 640});
  Frames(1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], std::make_pair(true, false));
}

// -------------------------------------------------------- tabs, gray, empty

TEST_F(WidgetFixture, SelectingATabTurnsItOnAndTheOthersOff) {
  const Color on{1, 0.6f, 0.2f, 1}, normal{0.5f, 0.5f, 0.5f, 1};
  std::vector<TabCell*> tabs;
  for (int i = 0; i < 3; ++i) {
    // The centres are 120, 360 and 600, so three tabs of 240 fill the 720 wide screen side by
    // side.
    GameObject& tab = Child(*canvasObj, "Tab" + std::to_string(i), {120.0f + 240 * i, 1200}, {240, 80});
    TabCell& cell = tab.AddComponent<TabCell>();
    cell.OnImage = &Child(tab, "On", {120, 40}, {240, 80}).AddComponent<Image>();
    cell.TxName = &Child(tab, "Name", {120, 40}, {240, 80}).AddComponent<Text>();
    cell.OnColor = on;
    cell.NormalColor = normal;
    tabs.push_back(&cell);
  }
  scene.Load();
  EXPECT_FALSE(tabs[0]->IsOn());
  EXPECT_TRUE(tabs[0]->OnImage->enabled()) << "the look is applied only once IsOn is set";
  EXPECT_EQ(tabs[0]->TxName->color(), Color::white());

  // This order switches each tab on once and also checks it while off.
  for (int selected : {1, 2, 0}) {
    // In the first round tabs 0 and 2 are set to off although they are off already, and their
    // image must still disappear. The setter therefore cannot return early when the value is
    // unchanged.
    for (int i = 0; i < 3; ++i) tabs[i]->SetIsOn(i == selected);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(tabs[i]->IsOn(), i == selected) << selected << " " << i;
      EXPECT_EQ(tabs[i]->OnImage->enabled(), i == selected) << selected << " " << i;
      EXPECT_EQ(tabs[i]->TxName->color(), i == selected ? on : normal) << selected << " " << i;
    }
  }
  // A cell missing its widgets only keeps its state.
  TabCell& bare = canvasObj->AddChild("Bare").AddComponent<TabCell>();
  bare.SetIsOn(true);
  EXPECT_TRUE(bare.IsOn());
}

// The flag starts true while the image still has its default material, so setting true must apply
// the gray material even though the flag does not change.
TEST_F(WidgetFixture, GrayingSwapsTheMaterialOnlyOnceSet) {
  GameObject& obj = Child(*canvasObj, "Icon", {100, 100}, {50, 50});
  Image& image = obj.AddComponent<Image>();
  GrayGraphic& gray = obj.AddComponent<GrayGraphic>();
  gray.GrayMaterial = "UI/Gray";
  gray.ImgGraphic = &image;
  EXPECT_TRUE(gray.IsGray());
  EXPECT_EQ(image.material(), "") << "starts gray in name only";
  gray.SetIsGray(true);
  EXPECT_EQ(image.material(), "UI/Gray");
  gray.SetIsGray(false);
  EXPECT_FALSE(gray.IsGray());
  EXPECT_EQ(image.material(), "") << "back to the default material";

  // ImgGraphic stays unset here. Although an Image sits on the same object, the component must not
  // pick it up by itself.
  GrayGraphic& loose = obj.AddComponent<GrayGraphic>();
  loose.GrayMaterial = "UI/Gray";
  loose.SetIsGray(true);
  EXPECT_TRUE(loose.IsGray());
  EXPECT_EQ(image.material(), "") << "without a graphic nothing changes";
}

// The graphic draws nothing but still catches the pointer, which is what lets the Button on the
// same object be clicked.
TEST_F(WidgetFixture, AnEmptyGraphicMakesAnInvisibleButton) {
  GameObject& obj = Child(*canvasObj, "Invisible", {360, 640}, {300, 300});
  EmptyGraphic& area = obj.AddComponent<EmptyGraphic>();
  int clicks = 0;
  obj.AddComponent<Button>().onClick.Add(this, [&] { ++clicks; });
  LoadShown();
  // Inside the area, which covers x 210 to 510 and y 490 to 790. Press and release are both queued
  // before a single frame, and that must still count as one click.
  Input::InjectPointerDown({300, 600});
  Input::InjectPointerUp({300, 600});
  Frames(1);
  EXPECT_EQ(clicks, 1);
  area.Rebuild();
  EXPECT_TRUE(area.mesh().empty());
  // Without a raycast target the button has nothing left to be hit by, so the click by path must
  // report a miss.
  area.SetRaycastTarget(false);
  EXPECT_EQ(Button::ClickPath(std::string(SafeArea::kCanvasName) + "/Invisible"), Button::ClickResult::NotHit);
}

}  // namespace
}  // namespace sl
