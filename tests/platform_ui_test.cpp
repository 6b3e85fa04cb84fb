// UI widgets of the engine layer: anchored rectangles on the canvas, which
// graphic a press lands on, colour markup, button click rules and direct
// clicks, and the layout loader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Debug.h"
#include "platform/EmptyGraphic.h"
#include "platform/HitArea.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteManager.h"
#include "platform/Text.h"
#include "platform/UILayout.h"

namespace sl {

// Printed rectangles and runs make failed comparisons readable.
static void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
// GoogleTest looks for PrintTo in the namespace of the printed type, so these overloads stand in
// sl and not in the unnamed namespace below.
static void PrintTo(const TextRun& r, std::ostream* os) {
  *os << "\"" << r.text << "\"";
  if (r.hasColor) *os << " rgba(" << r.color.r << ", " << r.color.g << ", " << r.color.b << ", " << r.color.a << ")";
}

namespace {

constexpr float kStep = 1.0f / 60;

// Compares the four parts separately, so a failure shows which one is off. The tolerance absorbs
// float rounding from fractions such as 0.2 or 0.9.
void ExpectRectNear(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3) << what;
}

// The defaults give a 100x100 rectangle centred in the parent. size is added to the span between
// the anchors, so it is the whole size only on an axis where both anchors coincide; zero means a
// full stretch where they span the parent. The tables fill the members by position, so their order
// must not change.
struct Layout {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vector2 position{0, 0}, size{100, 100};
};

// A scene with a root canvas ("RootCanvas") on a headless 720x1280 screen.
class UiFixture : public ::testing::Test {
 protected:
  // Screen holds static state that outlasts a test, so it goes back to its defaults before the
  // canvas is made. The scene becomes the current one because static calls such as
  // Button::ClickPath take no scene argument.
  UiFixture() {
    Screen::Reset();
    scene.MakeCurrent();
    root = &scene.CreateObject("RootCanvas");
    canvas = &root->AddComponent<Canvas>();
    root->AddComponent<RectTransform>();
  }
  ~UiFixture() override { Screen::Reset(); }

  // AddChild alone makes a plain object without a rectangle. RectTransform::Of gives it one, which
  // is why the tests can use GetComponent<RectTransform>() on the result without a null check.
  static RectTransform& Place(GameObject& obj, const Layout& l) {
    RectTransform& rt = RectTransform::Of(obj);
    rt.SetAnchors(l.anchorMin, l.anchorMax);
    rt.SetPivot(l.pivot);
    rt.SetAnchoredPosition(l.position);
    rt.SetSizeDelta(l.size);
    return rt;
  }
  static GameObject& Panel(GameObject& parent, const std::string& name, const Layout& l) {
    GameObject& obj = parent.AddChild(name);
    Place(obj, l);
    return obj;
  }
  // An object with an image (a raycast target) and, if asked, a button.
  static GameObject& Widget(GameObject& parent, const std::string& name, const Layout& l, bool button = false) {
    GameObject& obj = Panel(parent, name, l);
    obj.AddComponent<Image>();
    if (button) obj.AddComponent<Button>();
    return obj;
  }
  static Layout Full() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
  // Both anchors sit on the parent's bottom-left corner, so the centre is given in the parent's
  // units from there. At({360, 640}, {200, 100}) spans x 260 to 460 and y 590 to 690.
  static Layout At(Vector2 centre, Vector2 size) { return {{0, 0}, {0, 0}, {0.5f, 0.5f}, centre, size}; }

  void Frame() { scene.Step(kStep); }
  // Loads the scene and lets its controls be on show long enough to take presses.
  void LoadShown() {
    // Call this once the widgets are built. A control that has just come on show refuses presses
    // for kFreshSeconds, so a tap right after Load would do nothing.
    scene.Load();
    while (scene.time() < Selectable::kFreshSeconds) Frame();
  }
  // Press and release fall in separate frames, so the button passes through its pressed state. The
  // move comes before the release to carry the pointer to the second point; equal points give a
  // tap in place.
  void Tap(Vector2 down, Vector2 up) {
    Input::InjectPointerDown(down);
    Frame();
    Input::InjectPointerMove(up);
    Input::InjectPointerUp(up);
    Frame();
  }
  GameObject* HitObject(Vector2 at) {
    HitArea* hit = Input::Raycast(at);
    return hit ? &hit->gameObject() : nullptr;
  }

  Scene scene;
  GameObject* root = nullptr;
  Canvas* canvas = nullptr;
};

// ---------------------------------------------------------------- rectangles

using RectTransformTest = UiFixture;

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangleOnTheCanvas) {
  struct Case {
    const char* name;
    Layout layout;
    Rect expected;
  };
  // Width is the anchor span plus the size delta, and the pivot lies its own fraction along the
  // span, moved by the position. Off-centre pivot: width 720 - 20 = 700, pivot at 0.2 * 720 = 144,
  // left edge 144 - 0.2 * 700 = 4; height 1260, pivot at 0.9 * 1280 = 1152, bottom edge 1152 - 0.9
  // * 1260 = 18. y grows upwards, so a pivot of 1 hangs the rectangle below its anchor.
  const Case cases[] = {
      {"stretch", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 0, 720, 1280}},
      {"stretch with insets", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60}}, {10, 20, 680, 1220}},
      {"stretch, off-centre pivot", {{0, 0}, {1, 1}, {0.2f, 0.9f}, {0, 0}, {-20, -20}}, {4, 18, 700, 1260}},
      {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}}, {610, 1220, 100, 50}},
      {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}}, {5, 5, 10, 10}},
      {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {260, 590, 200, 100}},
      {"pivot top-left at the centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {200, 100}}, {360, 540, 200, 100}},
      {"bottom bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 120}}, {0, 0, 720, 120}},
      {"right column", {{0.75f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {540, 0, 180, 1280}},
  };
  for (const Case& c : cases) {
    GameObject& obj = Panel(*root, c.name, c.layout);
    ExpectRectNear(obj.GetComponent<RectTransform>()->WorldRect(), c.expected, c.name);
  }
}

TEST_F(RectTransformTest, OffsetSettersKeepTheOtherCornerWhereItIs) {
  // With a pivot off the centre, moving one corner changes both the size and the place of the
  // pivot. A setter that adjusted only the size would shift the opposite corner.
  GameObject& obj = Panel(*root, "Panel", {{0, 0}, {1, 1}, {0.3f, 0.8f}, {0, 0}, {0, 0}});
  RectTransform& rt = *obj.GetComponent<RectTransform>();
  rt.SetOffsetMin({10, 20});
  ExpectRectNear(rt.WorldRect(), {10, 20, 710, 1260}, "min only");
  // Measured from the top-right anchor, so negative values pull the corner inwards: width 720 - 10
  // - 30 = 680, height 1280 - 20 - 40 = 1220.
  rt.SetOffsetMax({-30, -40});
  ExpectRectNear(rt.WorldRect(), {10, 20, 680, 1220}, "both");
  EXPECT_NEAR(rt.offsetMin().x, 10, 1e-4);
  EXPECT_NEAR(rt.offsetMax().y, -40, 1e-4);
}

TEST_F(RectTransformTest, NestedRectanglesFollowTheNearestLaidOutAncestorAndItsScale) {
  GameObject& panel = Panel(*root, "Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 600}});
  // A plain object in between has no rectangle of its own and is skipped.
  GameObject& group = panel.AddChild("Group");
  // The anchors run from the middle of Panel to its top-right corner: left 100 + 0.5 * 400 = 300,
  // bottom 200 + 0.5 * 600 = 500, size 200x300.
  GameObject& child = Panel(group, "Child", {{0.5f, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  GameObject& grandchild = Panel(child, "Grandchild", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20}});
  RectTransform& rt = *child.GetComponent<RectTransform>();
  EXPECT_EQ(rt.parentRect(), panel.GetComponent<RectTransform>());
  ExpectRectNear(rt.WorldRect(), {300, 500, 200, 300}, "child");
  ExpectRectNear(grandchild.GetComponent<RectTransform>()->WorldRect(), {310, 510, 20, 20}, "grandchild");
  // rect() has the pivot at its origin, so a central pivot in 200x300 puts the bottom-left corner
  // at (-100, -150).
  ExpectRectNear(rt.rect(), {-100, -150, 200, 300}, "local rect about the pivot");

  // Scaling the panel about its pivot (bottom-left) scales everything below it.
  panel.SetLocalScale({2, 0.5f, 1});
  ExpectRectNear(panel.GetComponent<RectTransform>()->WorldRect(), {100, 200, 800, 300}, "scaled panel");
  // Distances from the panel's pivot scale along with the sizes: the child lay 200 to the right
  // and 300 up, now 400 and 150, so it starts at (500, 350). In the same way the grandchild's
  // offset of 10 and 10 becomes 20 and 5.
  ExpectRectNear(rt.WorldRect(), {500, 350, 400, 150}, "child of the scaled panel");
  ExpectRectNear(grandchild.GetComponent<RectTransform>()->WorldRect(), {520, 355, 40, 10}, "grandchild");
}

TEST_F(RectTransformTest, TheCanvasScalesItsReferenceSizeToTheScreen) {
  GameObject& centred = Panel(*root, "Centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
  GameObject& top = Panel(*root, "Top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}});
  struct Case {
    int width, height;
    float match;
    float scale;
    Rect centred, top;
  };
  // A match of 0 scales by width / 720 and a match of 1 by height / 1280. At 1080x2400 the width
  // gives 1.5: the 100-unit panel takes 150 pixels and starts at 540 - 75 = 465. The height gives
  // 1.875, hence 187.5 pixels.
  const Case cases[] = {
      {720, 1280, 0, 1, {310, 590, 100, 100}, {0, 1180, 720, 100}},
      {1440, 2560, 0, 2, {620, 1180, 200, 200}, {0, 2360, 1440, 200}},
      // A taller phone: matching the width keeps 720 units across, and the canvas grows to 1600 units high.
      {1080, 2400, 0, 1.5f, {465, 1125, 150, 150}, {0, 2250, 1080, 150}},
      // Matching the height instead: 1280 units high, 576 across.
      {1080, 2400, 1, 1.875f, {446.25f, 1106.25f, 187.5f, 187.5f}, {0, 2212.5f, 1080, 187.5f}},
  };
  for (const Case& c : cases) {
    Screen::SetSize(c.width, c.height);
    canvas->SetMatchWidthOrHeight(c.match);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4) << what;
    ExpectRectNear(canvas->pixelRect(), {0, 0, float(c.width), float(c.height)}, what);
    ExpectRectNear(centred.GetComponent<RectTransform>()->WorldRect(), c.centred, what + " centred");
    ExpectRectNear(top.GetComponent<RectTransform>()->WorldRect(), c.top, what + " top bar");
  }
  // A front end may give the surface a part of the window.
  Screen::Reset();
  canvas->SetMatchWidthOrHeight(0);
  // 360 pixels for 720 units give a scale of 0.5. The middle of the surface is (100 + 180, 50 +
  // 320), and the panel is 50 pixels wide, so it starts at (255, 345).
  canvas->SetPixelRect({100, 50, 360, 640});
  ExpectRectNear(centred.GetComponent<RectTransform>()->WorldRect(), {255, 345, 50, 50}, "half-size surface");
  EXPECT_EQ(root->GetComponent<RectTransform>()->WorldRect(), (Rect{100, 50, 360, 640}));
}

TEST(ScreenTest, SafeAreaFollowsTheWholeScreenUntilSetAndSizesMustBePositive) {
  Screen::Reset();
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 720, 1280}));
  Screen::SetSize(1125, 2436);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1125, 2436}));
  // From here on the area is explicit, and setting the size again no longer replaces it;
  // ResetSafeArea makes it follow the screen once more.
  Screen::SetSafeArea({0, 102, 1125, 2202});
  Screen::SetSize(1125, 2436);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 102, 1125, 2202}));
  // A size with one bad part is refused as a whole: the valid 100 in either call is not taken
  // over.
  Screen::SetSize(0, 100);
  Screen::SetSize(100, -1);
  EXPECT_EQ(Screen::width(), 1125);
  EXPECT_EQ(Screen::height(), 2436);
  Screen::ResetSafeArea();
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1125, 2436}));
  Screen::Reset();
}

// --------------------------------------------------------------- hit testing

using UiHitTest = UiFixture;

TEST_F(UiHitTest, APressLandsOnTheGraphicDrawnLastAndOnlyActiveEnabledTargetsCount) {
  // The order of creation is the drawing order: Back, Button with Label inside it, then Popup. The
  // steps below take away the topmost target one at a time, so each relies on those before it.
  GameObject& back = Widget(*root, "Back", Full());
  GameObject& button = Widget(*root, "Button", At({360, 640}, {200, 100}), true);
  GameObject& label = Panel(button, "Label", Full());
  Text& text = label.AddComponent<Text>();
  GameObject& popup = Widget(*root, "Popup", At({360, 640}, {400, 400}));
  LoadShown();

  const Vector2 centre{360, 640};
  EXPECT_EQ(HitObject(centre), &popup) << "the later sibling is drawn over the button";
  popup.SetActive(false);
  EXPECT_EQ(HitObject(centre), &label) << "a child is drawn over its parent";
  text.SetRaycastTarget(false);
  EXPECT_EQ(HitObject(centre), &button) << "a graphic that is not a raycast target lets the press through";
  button.GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(HitObject(centre), &back) << "a disabled image is not hit";
  back.GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(HitObject(centre), nullptr);
  EXPECT_EQ(HitObject({10, 10}), nullptr);

  // Deep objects under an inactive parent are never hit, whatever their order.
  GameObject& hidden = Panel(*root, "Hidden", Full());
  GameObject& deep = Widget(Panel(hidden, "Inner", Full()), "Deep", Full());
  // Deep's own active flag and its image stay on; an inactive ancestor is enough to take it out of
  // hit testing.
  hidden.SetActive(false);
  EXPECT_EQ(HitObject(centre), nullptr);
  hidden.SetActive(true);
  EXPECT_EQ(HitObject(centre), &deep);
}

TEST_F(UiHitTest, APopUpOverAButtonTakesThePressAndAnEmptyGraphicCatchesItInvisibly) {
  GameObject& button = Widget(*root, "Button", At({360, 640}, {200, 100}), true);
  int clicks = 0;
  button.GetComponent<Button>()->onClick.Add(this, [&] { ++clicks; });
  GameObject& popup = Widget(*root, "Popup", At({360, 640}, {400, 400}));
  // Created last, so it lies on top. Each tap below meets one layer less, and the count must stay
  // 0 until only the button is left.
  GameObject& blocker = Panel(*root, "Blocker", Full());
  blocker.AddComponent<EmptyGraphic>();
  LoadShown();

  Tap({360, 640}, {360, 640});
  EXPECT_EQ(clicks, 0) << "the invisible blocker over everything";
  blocker.SetActive(false);
  Tap({360, 640}, {360, 640});
  EXPECT_EQ(clicks, 0) << "the pop-up";
  popup.SetActive(false);
  Tap({360, 640}, {360, 640});
  EXPECT_EQ(clicks, 1);
  // This point lies left of the button, which starts at x 260, but inside the area the hidden
  // pop-up had.
  Tap({200, 640}, {200, 640});
  EXPECT_EQ(clicks, 1) << "outside the button";
}

TEST_F(UiHitTest, AHigherSortingOrderDrawsOverAndAllUiIsOverTheWorld) {
  // A world object with its own hit area under the whole UI.
  GameObject& world = scene.CreateObject("WorldTile");
  HitArea& area = world.AddComponent<HitArea>();
  area.SetScreenRect({0, 0, 720, 1280});
  // Higher than the toast canvas's order of 5, yet the UI must win: the world's sort keys and the
  // canvases' sorting orders are not weighed against each other.
  area.SetSortKey(10);
  // The toast layer comes first in the hierarchy but sorts above the root canvas.
  GameObject& toastLayer = scene.CreateObject("ToastCanvas");
  toastLayer.SetAsLastSibling();
  // Child 0 is RootCanvas because the fixture created it first. Moving it to the end leaves
  // WorldTile, ToastCanvas, RootCanvas, so hierarchy order alone would put the root canvas over
  // the toast.
  scene.root().GetChild(0)->SetAsLastSibling();  // RootCanvas last
  toastLayer.AddComponent<Canvas>().SetSortingOrder(5);
  GameObject& toast = Widget(toastLayer, "Toast", At({360, 640}, {300, 80}));
  GameObject& panel = Widget(*root, "Panel", Full());
  LoadShown();
  // Guards the set-up: with the toast later in the hierarchy, the next check would pass even if
  // sorting orders were ignored.
  ASSERT_LT(toastLayer.GetSiblingIndex(), root->GetSiblingIndex());

  EXPECT_EQ(HitObject({360, 640}), &toast);
  EXPECT_EQ(HitObject({10, 10}), &panel);
  panel.SetActive(false);
  EXPECT_EQ(HitObject({10, 10}), &world);
}

TEST_F(UiHitTest, GraphicsDrawTheirRectangleButAnEmptyGraphicDrawsNothing) {
  GameObject& a = Widget(*root, "Image", At({100, 100}, {40, 20}));
  Image& image = *a.GetComponent<Image>();
  image.SetColor({1, 0, 0, 1});
  image.SetMaterial("UI/Gray");
  GameObject& e = Panel(*root, "Empty", At({100, 100}, {40, 20}));
  EmptyGraphic& empty = e.AddComponent<EmptyGraphic>();
  empty.SetMaterial("UI/Gray");
  image.Rebuild();
  empty.Rebuild();
  // The four corners of one quad; index 0 is the bottom-left one and index 2 the one across.
  // Centre (100, 100) and size 40x20 give (80, 90) and (120, 110). The check is fatal because the
  // mesh is indexed below.
  ASSERT_EQ(image.mesh().size(), 4u);
  EXPECT_EQ(image.mesh()[0].position, (Vector2{80, 90}));
  EXPECT_EQ(image.mesh()[2].position, (Vector2{120, 110}));
  EXPECT_EQ(image.mesh()[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(image.renderMaterial(), "UI/Gray");
  EXPECT_TRUE(empty.mesh().empty());
  EXPECT_EQ(empty.renderMaterial(), "") << "an empty graphic never takes a material";
}

TEST_F(UiHitTest, PreservedAspectFitsTheSpriteInsideTheRectangle) {
  const Sprite wide{"Test", "wide", "wide.png", {0, 0, 200, 100}};
  const Sprite tall{"Test", "tall", "tall.png", {0, 0, 50, 100}};
  GameObject& a = Widget(*root, "Image", At({100, 100}, {100, 100}));
  Image& image = *a.GetComponent<Image>();
  image.SetSprite(&wide);
  EXPECT_EQ(image.DrawRect(), (Rect{50, 50, 100, 100})) << "stretched by default";
  image.SetPreserveAspect(true);
  // The smaller ratio sets the scale: 200x100 into 100x100 gives 0.5 and 1, so the sprite takes
  // 100x50. The 50 left over is split evenly, which moves the bottom from 50 to 75. The tall
  // sprite gets 25 on its left and right instead.
  EXPECT_EQ(image.DrawRect(), (Rect{50, 75, 100, 50}));
  image.SetSprite(&tall);
  EXPECT_EQ(image.DrawRect(), (Rect{75, 50, 50, 100}));
  EXPECT_EQ(image.spriteName(), "Test/tall");
  // A failed lookup also drops the sprite set before. With no sprite there is no aspect to keep,
  // so the whole rectangle is used again although the option is still on.
  image.SetSprite("NoSuchAtlas", "tall");
  EXPECT_EQ(image.sprite(), nullptr) << "a sprite the registry does not hold gives none";
  EXPECT_EQ(image.spriteName(), "");
  EXPECT_EQ(image.DrawRect(), (Rect{50, 50, 100, 100}));
}

// ----------------------------------------------------------------- rich text

TEST(RichTextTest, ParseTable) {
  // Written as byte / 255.0f because the runs are compared exactly, without a tolerance; the
  // parser has to arrive at the same floats.
  const Color orange{0xFD / 255.0f, 0x97 / 255.0f, 0x44 / 255.0f, 1};
  const Color red{1, 0, 0, 1};
  const Color green{0, 1, 0, 1};
  const Color halfRed{1, 0, 0, 0x80 / 255.0f};
  auto plain = [](std::string s) { return TextRun{std::move(s), Color{}, false}; };
  auto coloured = [](std::string s, Color c) { return TextRun{std::move(s), c, true}; };
  struct Case {
    const char* name;
    std::string text;
    std::vector<TextRun> runs;
  };
  // Tags nest, so closing the inner one brings back the outer colour. A tag that cannot be read
  // stays in the text as typed and opens nothing, so its closing tag is text too. Runs are joined
  // by colour value and not by spelling: red and #FF0000 give one run. An empty span leaves no
  // run, and the plain text on both sides of it joins up.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"plain", "ROUND3", {plain("ROUND3")}},
      {"the unlock question",
       "Sure to use <color=#FD9744>200 trophy</color> to unlock map?",
       {plain("Sure to use "), coloured("200 trophy", orange), plain(" to unlock map?")}},
      {"colour first and last", "<color=red>a</color>", {coloured("a", red)}},
      {"alpha", "<color=#FF000080>a</color>", {coloured("a", halfRed)}},
      {"quoted name, any case", "<COLOR=\"Red\">a</Color>b", {coloured("a", red), plain("b")}},
      {"nested",
       "<color=red>a<color=#00FF00>b</color>c</color>d",
       {coloured("a", red), coloured("b", green), coloured("c", red), plain("d")}},
      {"unclosed colours the rest", "x<color=red>rest", {plain("x"), coloured("rest", red)}},
      {"unclosed inner",
       "<color=red>a<color=lime>b</color>c",
       {coloured("a", red), coloured("b", green), coloured("c", red)}},
      {"bad colour is shown", "<color=#GG0000>x</color>", {plain("<color=#GG0000>x</color>")}},
      {"short colour is shown", "<color=#F00>x</color>", {plain("<color=#F00>x</color>")}},
      {"empty value is shown", "<color=>x", {plain("<color=>x")}},
      {"unknown name is shown", "<color=fancy>x", {plain("<color=fancy>x")}},
      {"stray closing tag is shown", "a</color>b", {plain("a</color>b")}},
      {"unknown tag is shown", "<b>bold</b>", {plain("<b>bold</b>")}},
      {"unterminated tag is shown", "<color=red", {plain("<color=red")}},
      {"comparison signs", "1 < 2 > 0", {plain("1 < 2 > 0")}},
      {"a lone '<' before a tag", "<<color=red>x</color>", {plain("<"), coloured("x", red)}},
      {"same colours merge", "<color=red>a</color><color=#FF0000>b</color>", {coloured("ab", red)}},
      {"empty coloured span", "a<color=red></color>b", {plain("ab")}},
      {"extra closing tag after a close", "<color=red>a</color></color>", {coloured("a", red), plain("</color>")}},
  };
  for (const Case& c : cases) EXPECT_EQ(RichText::Parse(c.text), c.runs) << c.name;
}

TEST(RichTextTest, ManyOpeningSignsParseQuicklyAndStripKeepsTheShownText) {
  // Each sign could start a tag. Searching the rest of the string from each of them would take
  // about 200000 * 200000 / 2, or 20 billion, steps. No time limit is checked, so a parser that
  // did this would show only as a very slow run.
  const std::string flood(200000, '<');
  const auto runs = RichText::Parse(flood);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text.size(), flood.size());
  std::string deep;
  // Five thousand colours are open at once and none is closed; the one visible character must
  // still come out.
  for (int i = 0; i < 5000; ++i) deep += "<color=red>";
  deep += "x";
  EXPECT_EQ(RichText::Strip(deep), "x");
  EXPECT_EQ(RichText::Strip("Sure to use <color=#FD9744>200 trophy</color> to unlock map?"),
            "Sure to use 200 trophy to unlock map?");
}

TEST(RichTextTest, ATextLabelDrawsUnmarkedRunsInItsOwnColour) {
  Scene scene;
  GameObject& obj = scene.CreateObject("Label");
  Text& text = obj.AddComponent<Text>();
  text.SetColor({0, 0, 1, 1});
  text.SetText("use <color=#FD9744>200</color>!");
  const auto runs = text.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].color, (Color{0, 0, 1, 1}));
  // Runs fills in the label's own colour for unmarked text and sets hasColor, unlike
  // RichText::Parse, which leaves such runs without a colour.
  EXPECT_TRUE(runs[0].hasColor);
  EXPECT_EQ(runs[1].color.r, 0xFD / 255.0f);
  EXPECT_EQ(text.displayedText(), "use 200!");
  text.SetSupportRichText(false);
  ASSERT_EQ(text.Runs().size(), 1u);
  EXPECT_EQ(text.displayedText(), "use <color=#FD9744>200</color>!");
}

// ------------------------------------------------------------------- buttons

using ButtonTest = UiFixture;

TEST_F(ButtonTest, AClickIsAPressAndAPrimaryReleaseOverAnInteractableButton) {
  struct Case {
    const char* name;
    Vector2 down, up;
    bool interactable;
    int button;
    int clicks;
  };
  // The button spans x 260 to 460 and y 590 to 690, so onEdge is 5 units inside its corner. The
  // off point lies on the Elsewhere image, so presses and releases there meet another graphic and
  // not empty space.
  const Vector2 on{360, 640}, onEdge{455, 685}, off{100, 100};
  const Case cases[] = {
      {"press and release on it", on, on, true, 0, 1},
      {"moved within it", on, onEdge, true, 0, 1},
      {"press off, release on", off, on, true, 0, 0},
      {"press on, release off", on, off, true, 0, 0},
      {"not interactable", on, on, false, 0, 0},
      {"secondary button", on, on, true, 1, 0},
  };
  GameObject& obj = Widget(*root, "Button", At({360, 640}, {200, 100}), true);
  Widget(*root, "Elsewhere", At({100, 100}, {50, 50}));
  Button& button = *obj.GetComponent<Button>();
  int clicks = 0;
  button.onClick.Add(this, [&] { ++clicks; });
  LoadShown();
  for (const Case& c : cases) {
    clicks = 0;
    button.SetInteractable(c.interactable);
    Input::InjectPointerDown(c.down, c.button);
    Frame();
    Input::InjectPointerMove(c.up);
    Input::InjectPointerUp(c.up, c.button);
    Frame();
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

// A finger that lands on a button the moment it appears (or becomes pressable) was
// aimed at what was there before: no press, no click, until the button has been
// on show for a moment.
TEST_F(ButtonTest, AButtonJustShownOrMadeInteractableTakesNoPressForAMoment) {
  GameObject& obj = Widget(*root, "Button", At({360, 640}, {200, 100}), true);
  Button& button = *obj.GetComponent<Button>();
  int clicks = 0;
  button.onClick.Add(this, [&] { ++clicks; });
  LoadShown();
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"shown", [&] { obj.SetActive(false); obj.SetActive(true); }},
      {"made interactable", [&] { button.SetInteractable(false); button.SetInteractable(true); }},
  };
  // Returns whether the button was in the pressed state between down and up. The state is read
  // before the release, because the release ends it.
  auto tap = [&] {
    Input::InjectPointerDown({360, 640});
    Frame();
    const bool pressed = button.currentSelectionState() == Selectable::SelectionState::Pressed;
    Input::InjectPointerUp({360, 640});
    Frame();
    return pressed;
  };
  for (const Case& c : cases) {
    clicks = 0;
    c.change();
    EXPECT_FALSE(tap()) << c.name << ": at once";
    EXPECT_EQ(clicks, 0) << c.name << ": at once";
    // Taken after the first tap, so the wait below lasts at least kFreshSeconds counted from the
    // change.
    const double since = scene.time();
    while (scene.time() - since < Selectable::kFreshSeconds) Frame();
    EXPECT_TRUE(tap()) << c.name << ": a moment later";
    EXPECT_EQ(clicks, 1) << c.name << ": a moment later";
  }
}

TEST_F(ButtonTest, ThePressedAndDisabledStatesTintTheTargetGraphic) {
  GameObject& obj = Widget(*root, "Button", At({360, 640}, {200, 100}), true);
  Button& button = *obj.GetComponent<Button>();
  Image& image = *obj.GetComponent<Image>();
  // The graphic's colour and its tint are separate values; the check further down shows that
  // pressing changes only the tint.
  image.SetColor({1, 0.5f, 0, 1});
  LoadShown();
  EXPECT_EQ(button.targetGraphic(), &image);
  EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Normal);

  Input::InjectPointerDown({360, 640});
  Frame();
  EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_EQ(image.tint(), button.colors().pressedColor);
  EXPECT_EQ(image.color(), (Color{1, 0.5f, 0, 1})) << "the tint leaves the colour the screen set";
  // Moving off does not end the press: the button stays pressed until the release, even when that
  // comes outside it.
  Input::InjectPointerMove({10, 10});
  Frame();
  EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Pressed) << "held, outside";
  Input::InjectPointerUp({10, 10});
  Frame();
  EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Normal);
  EXPECT_EQ(image.tint(), button.colors().normalColor);

  button.SetInteractable(false);
  // Read without a frame in between: SetInteractable changes the state and the tint at once.
  EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Disabled);
  EXPECT_EQ(image.tint(), button.colors().disabledColor);
  Input::InjectPointerDown({360, 640});
  Frame();
  EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Disabled);
  // The pointer is let go because Input is static, and a held press could carry over into another
  // test.
  Input::InjectPointerUp({360, 640});
  Frame();
}

TEST_F(ButtonTest, ADirectClickMeetsTheChecksOfARealTap) {
  GameObject& panel = Panel(*root, "Panel", Full());
  GameObject& obj = Widget(panel, "Btn", At({360, 640}, {200, 100}), true);
  // The label covers the whole button and takes presses, so the press at the centre meets the
  // label first. The click counts all the same, because the label lies below the button in the
  // hierarchy.
  Panel(obj, "Label", Full()).AddComponent<Text>().SetText("PLAY");
  // Only 50 units wide, yet enough to cover the button: the direct click tests the centre and not
  // the parts still in view.
  GameObject& popup = Widget(*root, "Popup", At({360, 640}, {50, 50}));
  // Bare has a button but no graphic, NoButton a graphic but no button; together they tell NotHit
  // and NoButton apart.
  GameObject& bare = Panel(panel, "Bare", At({100, 100}, {50, 50}));
  bare.AddComponent<Button>();
  Panel(panel, "NoButton", At({600, 600}, {50, 50})).AddComponent<Image>();
  Button& button = *obj.GetComponent<Button>();
  int clicks = 0;
  button.onClick.Add(this, [&] { ++clicks; });
  LoadShown();

  using R = Button::ClickResult;
  EXPECT_EQ(Button::ClickPath("RootCanvas/Panel/Btn"), R::Covered) << "a pop-up over its centre";
  popup.SetActive(false);
  EXPECT_EQ(Button::ClickPath("RootCanvas/Panel/Btn"), R::Clicked) << "its own label leads the press to it";
  EXPECT_EQ(clicks, 1);
  button.SetInteractable(false);
  EXPECT_EQ(button.SimulateClick(), R::NotInteractable);
  button.SetInteractable(true);
  panel.SetActive(false);
  EXPECT_EQ(button.SimulateClick(), R::Inactive);
  panel.SetActive(true);
  EXPECT_EQ(Button::ClickPath("RootCanvas/Panel/Bare"), R::NotHit) << "no graphic takes a tap there";
  EXPECT_EQ(Button::ClickPath("RootCanvas/Panel/NoButton"), R::NoButton);
  EXPECT_EQ(Button::ClickPath("RootCanvas/Panel/Missing"), R::NotFound);
  EXPECT_EQ(clicks, 1);
  EXPECT_STREQ(Button::Describe(R::Covered), "covered by another object");
}

// ------------------------------------------------------------------ layouts

using UILayoutTest = UiFixture;

// A bar 160 units high along the top edge, with a shop button, a hidden and disabled map button,
// and a nested canvas. Colours appear both as a hex string and as a list of numbers, so both forms
// are loaded.
constexpr const char* kHudLayout = R"({
  "name": "Hud",
  "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 160],
  "image": {"color": "#20304080", "raycastTarget": false},
  "children": [
    {"name": "BtnShop", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5],
     "anchoredPosition": [-20, 0], "sizeDelta": [120, 120],
     "image": {"color": [1, 1, 1, 1], "preserveAspect": true}, "button": {},
     "children": [{"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
                   "text": {"text": "<color=#FD9744>SHOP</color>", "fontSize": 28, "alignment": "MiddleCenter",
                            "raycastTarget": false}}]},
    {"name": "BtnMap", "active": false, "anchoredPosition": [0, -80], "scale": [0.5, 0.5],
     "button": {"interactable": false}, "emptyGraphic": {}},
    {"name": "Layer", "canvas": {"sortingOrder": 3, "matchWidthOrHeight": 1}}
  ]
})";

TEST_F(UILayoutTest, ALayoutBuildsWorkingWidgetsAndWritesBackTheSameDescription) {
  std::string error;
  GameObject* hud = UILayout::Parse(kHudLayout, *root, error);
  ASSERT_NE(hud, nullptr) << error;
  LoadShown();

  EXPECT_EQ(hud->GetComponent<RectTransform>()->WorldRect(), (Rect{0, 1120, 720, 160}));
  GameObject* shop = scene.Find("RootCanvas/Hud/BtnShop");
  ASSERT_NE(shop, nullptr);
  // The anchor is the middle of the bar's right edge, (720, 1200). Moved 20 to the left, the
  // button ends at 700 and starts at 580; half of its 120 below 1200 gives 1140.
  EXPECT_EQ(shop->GetComponent<RectTransform>()->WorldRect(), (Rect{580, 1140, 120, 120}));
  EXPECT_TRUE(shop->GetComponent<Image>()->preserveAspect());
  Text* label = shop->Find("Label")->GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->displayedText(), "SHOP");
  EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
  EXPECT_EQ(label->fontSize(), 28);
  GameObject* map = hud->Find("BtnMap");
  EXPECT_FALSE(map->activeSelf());
  EXPECT_FALSE(map->GetComponent<Button>()->interactable());
  EXPECT_NE(map->GetComponent<EmptyGraphic>(), nullptr);
  EXPECT_EQ(hud->Find("Layer")->GetComponent<Canvas>()->sortingOrder(), 3);

  int clicks = 0;
  shop->GetComponent<Button>()->onClick.Add(this, [&] { ++clicks; });
  EXPECT_EQ(Button::ClickPath("RootCanvas/Hud/BtnShop"), Button::ClickResult::Clicked);
  // This is the centre of the button. The count reaches 2 because the direct click above already
  // added one.
  Tap({640, 1200}, {640, 1200});
  EXPECT_EQ(clicks, 2) << "a real tap on the built button";

  // One written form is compared with another, and not with kHudLayout, because ToJson may spell a
  // value differently: the hex colour comes back as a list of numbers.
  const nlohmann::json written = UILayout::ToJson(*hud);
  GameObject& other = scene.CreateObject("Other");
  GameObject* copy = UILayout::Build(written, other, error);
  ASSERT_NE(copy, nullptr) << error;
  EXPECT_EQ(UILayout::ToJson(*copy), written);
  EXPECT_EQ(written["children"][1]["scale"], nlohmann::json::array({0.5, 0.5}));
  EXPECT_EQ(written["image"]["color"][3], 0x80 / 255.0f);
}

TEST_F(UILayoutTest, BadDataBuildsNothingAndNamesThePlace) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // a part of the error
  };
  // Builds the chain L0 to L(kMaxDepth + 1): the first loop opens one child list per level, the
  // second closes them, and the last brace closes L0. The length follows kMaxDepth, so the text
  // stays too deep if the limit changes.
  std::string deep = R"({"name": "L0")";
  for (int i = 1; i <= UILayout::kMaxDepth + 1; ++i) deep += R"(, "children": [{"name": "L)" + std::to_string(i) + "\"";
  for (int i = 1; i <= UILayout::kMaxDepth + 1; ++i) deep += "}]";
  deep += "}";
  // A place starts with "layout" until the object's name is known, then with that name. Deeper
  // objects are joined by slashes, as in Hud/A/B.scale, while a child without a name is given by
  // its index, as in Hud.children[1].name.
  const Case cases[] = {
      {"not JSON", "{\"name\": ", "not valid JSON"},
      {"not an object", "[1, 2]", "layout: an object description must be a JSON object"},
      {"no name", R"({"active": true})", "layout.name is missing"},
      {"empty name", R"({"name": ""})", "layout.name must be a non-empty string"},
      {"name with a slash", R"({"name": "a/b"})", "layout.name"},
      {"misspelt member", R"({"name": "Hud", "achorMin": [0, 0]})", "Hud.achorMin is not a known field"},
      {"anchor of three numbers", R"({"name": "Hud", "anchorMin": [0, 0, 0]})", "Hud.anchorMin must be a pair of numbers"},
      {"anchor as text", R"({"name": "Hud", "pivot": "centre"})", "Hud.pivot"},
      {"huge offset", R"({"name": "Hud", "sizeDelta": [1e300, 0]})", "Hud.sizeDelta must be a pair of numbers [x, y] from"},
      {"active as a number", R"({"name": "Hud", "active": 1})", "Hud.active must be true or false"},
      {"short colour", R"({"name": "Hud", "image": {"color": "#12"}})", "Hud.image.color must be a colour"},
      {"colour in bytes", R"({"name": "Hud", "image": {"color": [255, 0, 0]}})", "Hud.image.color must be a colour"},
      {"sprite without atlas", R"({"name": "Hud", "image": {"sprite": "Btn"}})", "Hud.image.sprite"},
      {"unknown alignment", R"({"name": "T", "text": {"alignment": "Centre"}})", "T.text.alignment must be a TextAnchor name"},
      {"zero font size", R"({"name": "T", "text": {"fontSize": 0}})", "T.text.fontSize must be a whole number from 1 to 4096"},
      {"fractional font size", R"({"name": "T", "text": {"fontSize": 12.5}})", "T.text.fontSize must be a whole number from 1 to 4096"},
      {"text as a number", R"({"name": "T", "text": {"text": 5}})", "T.text.text must be a string"},
      {"two graphics", R"({"name": "T", "text": {}, "image": {}})", "T carries more than one graphic"},
      {"button as a list", R"({"name": "B", "button": []})", "B.button must be an object"},
      {"unknown button member", R"({"name": "B", "button": {"onClick": "Play"}})", "B.button.onClick is not a known field"},
      {"bad sorting order", R"({"name": "C", "canvas": {"sortingOrder": "top"}})", "C.canvas.sortingOrder"},
      {"zero reference size", R"({"name": "C", "canvas": {"referenceResolution": [0, 1280]}})",
       "C.canvas.referenceResolution must be a pair of numbers [w, h] above 0"},
      {"children as an object", R"({"name": "Hud", "children": {}})", "Hud.children must be a list"},
      {"child without a name", R"({"name": "Hud", "children": [{"name": "A"}, {}]})", "Hud.children[1].name is missing"},
      {"bad grandchild", R"({"name": "Hud", "children": [{"name": "A", "children": [{"name": "B", "scale": 2}]}]})",
       "Hud/A/B.scale must be a pair of numbers"},
      {"child not an object", R"({"name": "Hud", "children": [3]})", "Hud.children[0]: an object description"},
      {"nested too deep", deep, "nested deeper than"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(UILayout::Parse(c.text, *root, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    // This holds even when the fault lies deep inside: in the bad grandchild case Hud and A are
    // fine by themselves, yet neither is left under the root.
    EXPECT_EQ(root->childCount(), 0) << c.name << ": nothing is built";
  }
  std::string error;
  EXPECT_EQ(UILayout::Load("ui/no_such_layout.json", *root, error), nullptr);
  EXPECT_NE(error.find("ui/no_such_layout.json: cannot be read"), std::string::npos) << error;
}

TEST_F(UILayoutTest, ASpriteTheRegistryDoesNotHoldLeavesTheImageEmptyWithALogLine) {
  // The history is static and may hold lines from earlier tests, which would blur the checks on
  // it.
  Debug::ClearHistory();
  std::string error;
  // An unknown sprite is not a layout fault: the object is built, and the log line names it by its
  // full path in the scene. A sprite name without an atlas, by contrast, is refused as bad data in
  // the table above.
  GameObject* obj = UILayout::Parse(R"({"name": "Icon", "image": {"sprite": "NoAtlas/Icon_Heart"}})", *root, error);
  ASSERT_NE(obj, nullptr) << error;
  EXPECT_EQ(obj->GetComponent<Image>()->sprite(), nullptr);
  ASSERT_FALSE(Debug::history().empty());
  EXPECT_NE(Debug::history().back().find("RootCanvas/Icon: no sprite NoAtlas/Icon_Heart"), std::string::npos)
      << Debug::history().back();
}

}  // namespace
}  // namespace sl
