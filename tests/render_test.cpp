// The frame as the front ends get it: the real game scene built from
// assets/, played for a while with swipes, turned into draw lists for a
// phone-sized, a larger and a wide output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/Building.h"
#include "battle/Charactor.h"
#include "battle/ParticleManager.h"
#include "battle/PlayerHp.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "linkboard/BlockEntity.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
#include "model/GameConst.h"
#include "model/Model.h"
#include <nlohmann/json.hpp>

#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/DeviceClock.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteManager.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "render/Camera.h"
#include "render/PackedDrawList.h"
#include "render/ParticlePainter.h"
#include "render/SceneRenderer.h"
#include "render/SoldierPainter.h"
#include "tests/TestSupport.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

using render::CmdType;
using render::DrawCmd;
using render::DrawList;
using render::SceneRenderer;

// The layout is 720 pixels wide, so the tests get an output's scale as viewport width / 720. That
// gives 1 here, 1080 / 720 = 1.5 for kLarge, and about 0.844 for kWide, whose viewport is only 608
// wide. On kPhone, layout and output pixels are the same size, which is why tests that compare
// against bare pixel numbers build for it.
constexpr Vector2 kPhone{720, 1280};
constexpr Vector2 kLarge{1080, 1920};
constexpr Vector2 kWide{1920, 1080};
const Vector2 kOutputs[] = {kPhone, kLarge, kWide};
constexpr float kRestingTile = 144;  // a tile face at rest on the phone output (FaceSize in Board.json)

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
// The tolerance is far below one step of an 8-bit channel (1/255, about 0.004), so neighbouring
// palette colours stay distinct. Alpha counts too: the same hue at another opacity does not match.
// Tests that must ignore opacity compare the three channels themselves.
bool SameColor(Color a, Color b) {
  return Near(a.r, b.r, 1e-4f) && Near(a.g, b.g, 1e-4f) && Near(a.b, b.b, 1e-4f) && Near(a.a, b.a, 1e-4f);
}
Vector2 Centre(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
// Joins the runs of a text command into the whole string. For Text, first and count index
// list.runs; for Polygon and Line they index list.points, so check the command's type before
// calling this.
std::string TextOf(const DrawList& list, const DrawCmd& cmd) {
  std::string s;
  for (uint32_t i = 0; i < cmd.count; ++i) s += list.runs[cmd.first + i].text;
  return s;
}

// Each test boots a whole GameApp, advances it with Steps, then turns the current scene into the
// one shared list with Build. Stepping and drawing are separate, so a test can draw one moment for
// several outputs. Pointers from Commands and FindText point into that list: use them before the
// next Build refills it, or copy what is needed.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is pinned and the screen and game state reset before the app exists, so that
    // booting already sees them. If the boot fails, the ASSERT ends SetUp and googletest skips the
    // test body but still runs TearDown.
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
    Screen::Reset();
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 7, false}, error)) << error;
    app->Step();
  }
  void TearDown() override {
    // The app goes first, while the clock is still pinned and the screen is as the test left it.
    // Resetting the globals after that keeps one test's date or screen size out of the next.
    app.reset();
    Screen::Reset();
    DeviceClock::Unpin();
  }

  // The tests count 60 steps to a second, so Steps(30) is half a second and Steps(12) a fifth.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) app->Step();
  }
  // Past the calendar and the tutorial into the first game, as a player would.
  void StartGame() {
    // The click's result is ignored: if the calendar cannot be clicked, the start goes on without
    // it. The tutorial button below is different, since it starts the game; when its click does
    // not land, StartGame is called directly.
    Button::ClickPath("Canvas/UIRoot/DailySign/Panel/BtnClose");
    Steps(5);
    if (Button::ClickPath("Canvas/UIRoot/Tutorial/PlayBtn") != Button::ClickResult::Clicked)
      BattleGameManager::Instance->StartGame();
    Steps(30);  // the board starts a moment after the game
    ASSERT_FALSE(BattleGameManager::Instance->GamePause);
  }
  // One drag on the board; it is read when the finger lifts.
  void Swipe(Vector2 drag) {
    // Press and release fall in two different steps, with the finger halfway in the first. A drag
    // of {0, -240} goes from y 380 over 260 to 140, which is downward because the origin is at the
    // bottom. The four drags used in these tests end between y 140 and 620, inside the bottom 700
    // layout pixels that hold the board.
    const Vector2 from{360, 380};
    Input::InjectPointerDown(from);
    Input::InjectPointerMove(from + drag * 0.5f);
    app->Step();
    Input::InjectPointerUp(from + drag);
    app->Step();
  }
  // At rest means that no tile is sliding and none is merging; both counts must be zero. This asks
  // the 2048 board only. The link board has its own IsAtRest.
  bool BoardAtRest() const {
    const Game2048Manager* board = Game2048Manager::Instance;
    return board->MoveCount() == 0 && board->MergeCount() == 0;
  }
  void Settle() {
    // The wait is capped at 60 steps so that a board which never comes to rest cannot hang the
    // test. Reaching the cap is not reported here; the caller's own checks have to notice it.
    for (int i = 0; i < 60 && !BoardAtRest(); ++i) app->Step();
    Steps(15);  // the upgrade pop ends too
  }
  // Draws the scene as it stands, without stepping the app. The returned reference is the member
  // list itself, so a second Build changes what an earlier result shows; copy the DrawList to
  // compare two frames.
  const DrawList& Build(Vector2 output) {
    renderer.Build(app->scene(), output, list);
    return list;
  }
  // Where a board point (layout pixels, origin bottom-left) lands in the output.
  static Vector2 BoardToOutput(Vector2 p, Vector2 output) {
    // The y axis flips, because layout y grows upward and output y downward, so heights are taken
    // from the viewport's bottom edge. On kWide the viewport is {656, 0, 608, 1080} and the scale
    // 0.844: the point {360, 380} lands at x 656 + 304 = 960 and y 1080 - 321 = 759.
    const Rect vp = SceneRenderer::Viewport(output);
    const float s = vp.width / 720;
    return {vp.x + p.x * s, vp.y + vp.height - p.y * s};
  }
  static Vector2 CellCentre(Vector2Int cell) {
    const Game2048Manager* board = Game2048Manager::Instance;
    // GridStartPosition is the centre of cell {0, 0}, the bottom-left one, and each step in x or y
    // adds one GridDistance. The result is in layout pixels; pass it through BoardToOutput before
    // comparing it with a draw command.
    return board->GridStartPosition + Vector2{float(cell.x), float(cell.y)} * board->GridDistance;
  }
  // Commands of a type in a section of the last frame.
  std::vector<const DrawCmd*> Commands(CmdType type, uint32_t begin, uint32_t end) const {
    // The range is half-open and comes from renderer.sections(). Results keep the drawing order,
    // so an earlier element lies under a later one.
    std::vector<const DrawCmd*> found;
    for (uint32_t i = begin; i < end && i < list.cmds.size(); ++i)
      if (list.cmds[i].type == type) found.push_back(&list.cmds[i]);
    return found;
  }
  const DrawCmd* FindText(const std::string& text, uint32_t begin, uint32_t end) const {
    // Returns the earliest drawn match of the whole string, or null. Where several texts can read
    // the same, such as two tiles with one number, the caller must compare positions itself.
    for (uint32_t i = begin; i < end; ++i)
      if (list.cmds[i].type == CmdType::Text && TextOf(list, list.cmds[i]) == text) return &list.cmds[i];
    return nullptr;
  }

  // Declared before the app on purpose: members are destroyed in reverse order, so the directory
  // outlives the app that was booted on it.
  test::TempDir dir;
  std::unique_ptr<GameApp> app;
  SceneRenderer renderer;
  DrawList list;
};

TEST_F(RenderTest, EveryOutputGetsTheWholePictureInALetterboxedPortraitViewport) {
  StartGame();
  Swipe({0, -240});
  Settle();
  // Each case pairs an output with the viewport worked out by hand. For 1920x1080, a 720:1280
  // picture of full height is 607.5 wide, rounded to 608, with 656 left on either side. For
  // 1000x2800 the picture stops at 2444 high, which leaves 178 above and 178 below.
  struct Case {
    Vector2 output;
    Rect viewport;
  } cases[] = {
      {kPhone, {0, 0, 720, 1280}},
      {kLarge, {0, 0, 1080, 1920}},
      {kWide, {656, 0, 608, 1080}},  // bars at the sides
      {{1000, 2400}, {0, 0, 1000, 2400}},    // a tall phone: filled
      {{1000, 2800}, {0, 178, 1000, 2444}},  // taller than any phone: bars above and below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.output.x << "x" << c.output.y);
    EXPECT_EQ(SceneRenderer::Viewport(c.output), c.viewport);
    const DrawList& frame = Build(c.output);
    ASSERT_FALSE(frame.cmds.empty());
    const auto& sec = renderer.sections();
    EXPECT_LT(sec.battlefieldBegin, sec.battlefieldEnd);
    EXPECT_LT(sec.boardBegin, sec.boardEnd);
    EXPECT_LT(sec.uiBegin, sec.uiEnd);
    // List order is painting order, so these two checks say that the board is painted after the
    // battlefield and the UI after the board. Equality is allowed because one section may end
    // exactly where the next begins.
    EXPECT_LE(sec.battlefieldEnd, sec.boardBegin);
    EXPECT_LE(sec.boardEnd, sec.uiBegin);
    // Everything is drawn inside a clip to the viewport; the bars outside it are dark.
    uint32_t clip = 0;
    while (clip < frame.cmds.size() && frame.cmds[clip].type != CmdType::ClipPush) ++clip;
    // The loop above stops at the first ClipPush or at the end of the list. Whatever comes before
    // it lies outside the clip, and so may only be letterbox bars.
    ASSERT_LT(clip, frame.cmds.size());
    EXPECT_EQ(frame.cmds[clip].rect, c.viewport);
    float barArea = 0;
    for (uint32_t i = 0; i < clip; ++i) {
      EXPECT_EQ(frame.cmds[i].type, CmdType::FillRect);
      EXPECT_TRUE(SameColor(frame.cmds[i].color, SceneRenderer::kLetterbox));
      barArea += frame.cmds[i].rect.width * frame.cmds[i].rect.height;
    }
    // The bars together must cover exactly what the viewport leaves free. On kWide that is 2 x 656
    // x 1080 = 1416960 square pixels; where the viewport fills the output both sides are 0 and no
    // bar is expected.
    EXPECT_NEAR(barArea, c.output.x * c.output.y - c.viewport.width * c.viewport.height, 1.0f);
    // Counts pushes up and pops down. Checking for a negative value at every command catches a pop
    // that comes before its push, which a balance taken only at the end would miss.
    int depth = 0;
    for (const DrawCmd& cmd : frame.cmds) {
      depth += cmd.type == CmdType::ClipPush ? 1 : cmd.type == CmdType::ClipPop ? -1 : 0;
      EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0) << "every clip is closed";
  }
}

// A tall phone's extra height goes to the battlefield: the heads-up bar stays
// at the top, the board and the banner at the bottom, everything at the same
// scale, and the field's band grows by the extra height.
TEST_F(RenderTest, ATallPhoneGivesItsExtraHeightToTheBattlefield) {
  StartGame();
  Swipe({0, -240});
  Settle();
  // One frame's landmarks, copied out as rectangles because the next Build reuses the list. A
  // width of 0 means that the landmark has not been found yet.
  struct Seen {
    Rect band, trophy, tile, banner;
  };
  auto look = [&](Vector2 output) {
    // The screen size is set and one step run before drawing, so that the scene's layout has
    // followed the new size. Building for another output alone would leave the UI laid out for the
    // old one.
    Screen::SetSize(int(output.x), int(output.y));
    app->Step();
    Build(output);
    Seen seen;
    seen.band = renderer.camera().band();
    const auto& sec = renderer.sections();
    // The trophy is the earliest "0" among the UI texts, and the tile is the earliest text in the
    // board section. That works since both calls draw the same settled scene in the same order, so
    // the same texts are picked each time.
    for (const DrawCmd* t : Commands(CmdType::Text, sec.uiBegin, sec.uiEnd))
      if (TextOf(list, *t) == "0" && seen.trophy.width == 0) seen.trophy = t->rect;
      else if (TextOf(list, *t) == "Advertisement") seen.banner = t->rect;
    for (const DrawCmd* t : Commands(CmdType::Text, sec.boardBegin, sec.boardEnd))
      if (seen.tile.width == 0) seen.tile = t->rect;
    return seen;
  };
  const Seen normal = look({720, 1280});
  const Seen tall = look({720, 1600});
  ASSERT_GT(normal.trophy.width, 0);
  ASSERT_GT(normal.tile.width, 0);
  ASSERT_GT(normal.banner.width, 0);
  EXPECT_EQ(SceneRenderer::Viewport({720, 1600}), (Rect{0, 0, 720, 1600})) << "no bars";
  EXPECT_EQ(tall.trophy, normal.trophy) << "the heads-up bar stays at the top";
  // Output y counts down from the top, so things fixed to the bottom move by the added height,
  // 1600 - 1280 = 320, while things fixed to the top keep their y. Width and height must not
  // change, which shows that the scale stayed the same.
  const Rect down{normal.tile.x, normal.tile.y + 320, normal.tile.width, normal.tile.height};
  EXPECT_EQ(tall.tile, down) << "the board stays at the bottom";
  EXPECT_EQ(tall.banner.y, normal.banner.y + 320) << "the banner stays at the bottom";
  EXPECT_EQ(tall.band.y, normal.band.y);
  EXPECT_FLOAT_EQ(tall.band.height, normal.band.height + 320);
  Screen::Reset();
}

// The ad banner along the bottom leaves the board's frame whole: its
// bottom edge and rounded corners are drawn above the banner, in every
// output size.
class BannerTest : public RenderTest, public ::testing::WithParamInterface<bool> {};

// Finds the frame by its colour and the banner by its atlas rectangle, then checks that the frame
// ends at or above the banner's top edge.
TEST_P(BannerTest, TheAdBannerLeavesTheBoardFrameWhole) {
  const bool link = GetParam();
  // The kind of board is chosen before the game starts, so that the game on screen has the board
  // whose JSON is read below.
  BoardChoice::SetLink(link);
  StartGame();
  Steps(60);
  // The frame's colour comes from the scene data instead of being written here, so recolouring the
  // board does not break the test.
  nlohmann::json board =
      nlohmann::json::parse(test::ReadAll(Assets::Path(link ? "scene/LinkBoard.json" : "scene/Board.json")));
  Color frameColor;
  ASSERT_TRUE(RichText::ParseColor(board["Background"]["Color"].get<std::string>(), frameColor));
  const Sprite* strip = SpriteManager::Instance().GetSprite("GUI", "Ad_BannerStrip");
  ASSERT_NE(strip, nullptr);
  // The last output is wider than it is high, unlike the other two. The picture there is limited
  // by the height of 800 and has bars at its sides.
  for (Vector2 output : {Vector2{720, 1280}, Vector2{1080, 1920}, Vector2{1000, 800}}) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    const DrawCmd *frame = nullptr, *banner = nullptr;
    for (const DrawCmd& c : list.cmds) {
      if (c.type == CmdType::Sprite && c.src == strip->rect) banner = &c;
      // Only red, green and blue are compared, with a looser tolerance than SameColor, so the
      // frame is found whatever its opacity.
      const bool frameColoured = std::fabs(c.color.r - frameColor.r) < 0.01f &&
                                 std::fabs(c.color.g - frameColor.g) < 0.01f &&
                                 std::fabs(c.color.b - frameColor.b) < 0.01f;
      // Other shapes may share the frame's colour; the widest is taken to be the frame. On equal
      // widths the one drawn earlier stays.
      if (frameColoured && (!frame || c.rect.width > frame->rect.width)) frame = &c;
    }
    ASSERT_TRUE(frame && banner) << "the board's frame and the banner are drawn";
    EXPECT_LE(frame->rect.y + frame->rect.height, banner->rect.y) << "the banner hides the frame's bottom edge";
  }
}

// Runs the test once per board. The lambda names the runs Swipe and Link, so a failure shows which
// board it belongs to instead of a bare index.
INSTANTIATE_TEST_SUITE_P(SwipeAndLink, BannerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Link" : "Swipe"; });

// Asks the board which tile is in each cell, then looks for a face and a number at the place and
// in the colour that the tile should have.
TEST_F(RenderTest, TilesAreRoundedRectsAtTheirCellsInTheirColoursWithTheirNumbers) {
  StartGame();
  for (Vector2 drag : {Vector2{0, -240}, Vector2{-240, 0}, Vector2{0, -240}}) {
    Swipe(drag);
    Settle();
  }
  // A known tile at a known place, beside those the swipes left.
  Game2048Manager& board = *Game2048Manager::Instance;
  // A negative x means that no cell has been found, and both loop conditions stop on it. The
  // search goes down from the top of the leftmost column, since y 3 is the top row.
  Vector2Int free{-1, -1};
  for (int x = 0; x < 4 && free.x < 0; ++x)
    for (int y = 3; y >= 0 && free.x < 0; --y)
      if (!board.GetBlock({x, y})) free = {x, y};
  ASSERT_GE(free.x, 0) << "the board has an empty cell";
  board.SpawnGrid(6, free);
  Steps(20);  // it has grown in

  // The face size is read from the scene data in layout pixels and multiplied by the scale: 144 on
  // the phone becomes 216 on kLarge, where the scale is 1.5.
  const float faceSize = nlohmann::json::parse(test::ReadAll(Assets::Path("scene/Board.json")))["Block"]["FaceSize"][0];
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    const Rect vp = SceneRenderer::Viewport(output);
    const float s = vp.width / 720;
    const auto& sec = renderer.sections();
    const auto rects = Commands(CmdType::RoundedRect, sec.boardBegin, sec.boardEnd);
    int tiles = 0;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) {
        const BasicBlock* tile = board.GetBlock({x, y});
        if (!tile) continue;
        ++tiles;
        SCOPED_TRACE(testing::Message() << "cell " << x << "," << y << " level " << tile->Number);
        const Vector2 at = BoardToOutput(CellCentre({x, y}), output);
        const Color colour = GameConst::Instance->GetColor(tile->Number);
        const DrawCmd* face = nullptr;
        // A face has to match in colour, centre and width, each within a small tolerance. The
        // width tells it from other rounded rectangles that may be drawn around the same centre.
        for (const DrawCmd* r : rects)
          if (SameColor(r->color, colour) && Vector2::Distance(Centre(r->rect), at) < 1 &&
              Near(r->rect.width, faceSize * s, 1))
            face = r;
        ASSERT_NE(face, nullptr);
        // The board takes the bottom 700 of 1280 layout pixels, so no face may start above 1280 -
        // 700 = 580, measured from the viewport's top.
        EXPECT_GE(face->rect.y, vp.y + 580 * s) << "inside the bottom 700 layout pixels";
        EXPECT_LE(face->rect.y + face->rect.height, vp.y + vp.height);
        EXPECT_GT(face->radius, 0);
        const DrawCmd* number = FindText(BasicBlock::NumberText(tile->Number), sec.boardBegin, sec.boardEnd);
        ASSERT_NE(number, nullptr);
        // FindText gives the first text with this number, which may belong to another tile of the
        // same level. This pass accepts any text with the number whose centre is on this very
        // cell.
        bool onFace = false;
        for (uint32_t i = sec.boardBegin; i < sec.boardEnd; ++i)
          onFace = onFace || (list.cmds[i].type == CmdType::Text &&
                              TextOf(list, list.cmds[i]) == BasicBlock::NumberText(tile->Number) &&
                              Vector2::Distance(Centre(list.cmds[i].rect), at) < 1);
        EXPECT_TRUE(onFace);
      }
    EXPECT_GE(tiles, 3);
    // The known tile: level 6 shows 64 in its colour at its cell.
    const Vector2 at = BoardToOutput(CellCentre(free), output);
    // The level, 6, and the cell are taken from the test and not from the board, so this check
    // still fails if the spawned tile never arrived.
    bool found = false;
    for (const DrawCmd* r : rects)
      found = found || (SameColor(r->color, GameConst::Instance->GetColor(6)) && Vector2::Distance(Centre(r->rect), at) < 1);
    EXPECT_TRUE(found);
  }
}

TEST_F(RenderTest, SlidingTilesAreDrawnOnTheirWayAndUpgradedTilesPop) {
  StartGame();
  Game2048Manager& board = *Game2048Manager::Instance;
  // Swipe round until a swipe moves a tile and another merges, watching the frames in between.
  const Vector2 drags[] = {{0, -240}, {-240, 0}, {0, 240}, {240, 0}};
  // Both sights depend on where tiles happen to be, so the test goes through the four directions
  // up to six times (24 swipes) and stops early once it has seen each of them.
  bool sawSlide = false, sawPop = false;
  for (int attempt = 0; attempt < 24 && !(sawSlide && sawPop); ++attempt) {
    // Remembers each tile with its cell before the swipe. Afterwards Grid already names the
    // destination while the picture is still on its way, so the starting point has to be kept
    // here.
    struct Before {
      const BasicBlock* tile;
      Vector2Int cell;
    };
    std::vector<Before> before;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        if (const BasicBlock* b = board.GetBlock({x, y})) before.push_back({b, {x, y}});
    Swipe(drags[attempt % 4]);
    app->Step();
    // Mid-slide: a moved tile is between its old cell and its new one.
    Build(kPhone);
    for (const Before& b : before) {
      // Tiles that stayed are skipped, and must be: their start and end coincide, so the divisions
      // below would be by zero. Tiles on their way out are skipped as well.
      if (b.tile->Grid == b.cell || b.tile->Dispear()) continue;
      const Vector2 from = BoardToOutput(CellCentre(b.cell), kPhone);
      const Vector2 to = BoardToOutput(CellCentre(b.tile->Grid), kPhone);
      const auto& sec = renderer.sections();
      for (const DrawCmd* r : Commands(CmdType::RoundedRect, sec.boardBegin, sec.boardEnd)) {
        if (!SameColor(r->color, GameConst::Instance->GetColor(b.tile->Number))) continue;
        const Vector2 c = Centre(r->rect);
        // How far the face has come, as a share of the way: 0 at the old cell, 1 at the new one.
        // From {100, 900} to {100, 700} with the face at {100, 850}, it is (-50 x -200) / 200² =
        // 0.25. The value below it, off, is the distance in pixels from the straight line between
        // the cells, here 0.
        const float along = Vector2::Dot(c - from, to - from) / (to - from).sqrMagnitude();
        const float off = std::fabs((c.x - from.x) * (to.y - from.y) - (c.y - from.y) * (to.x - from.x)) /
                          (to - from).magnitude();
        // The 5% kept free at either end rules out a tile that has not left or has already
        // arrived; staying within a pixel of the line rules out tiles of the same colour in other
        // rows or columns.
        if (along > 0.05f && along < 0.95f && off < 1) sawSlide = true;
      }
    }
    // While a tile plays its upgrade, it is drawn larger than a tile at rest.
    for (int frame = 0; frame < 20 && !sawPop; ++frame) {
      app->Step();
      for (const auto& child : board.Container->children()) {
        const Animator* anim = child->activeSelf() ? child->GetChild(0)->GetComponent<Animator>() : nullptr;
        // The animator's default state is the tile at rest, so anything else means that a clip is
        // playing. Inactive children have no animator looked up and drop out here too.
        if (!anim || anim->currentState() == &anim->controller()->states[anim->controller()->defaultStateIndex()])
          continue;
        // Only the middle of the clip is looked at; near its start and end the tile is close to
        // its normal size.
        if (anim->normalizedTime() < 0.3f || anim->normalizedTime() > 0.7f) continue;
        Build(kPhone);
        const auto& sec = renderer.sections();
        for (const DrawCmd* r : Commands(CmdType::RoundedRect, sec.boardBegin, sec.boardEnd))
          sawPop = sawPop || r->rect.width > kRestingTile * 1.05f;
      }
    }
    Settle();
  }
  EXPECT_TRUE(sawSlide);
  EXPECT_TRUE(sawPop);
}

TEST_F(RenderTest, ANewTileGrowsIntoItsCell) {
  StartGame();
  Game2048Manager& board = *Game2048Manager::Instance;
  Vector2Int cell{-1, -1};
  for (int x = 0; x < 4 && cell.x < 0; ++x)
    for (int y = 0; y < 4 && cell.x < 0; ++y)
      if (!board.GetBlock({x, y})) cell = {x, y};
  ASSERT_GE(cell.x, 0);
  board.SpawnGrid(1, cell);
  const Vector2 centre = BoardToOutput(CellCentre(cell), kPhone);
  // Draws a new frame on every call and measures the tile by its colour and centre. The tile grows
  // around its centre, so this finds it at any size; 0 means that it was not drawn.
  auto width = [&] {
    Build(kPhone);
    const auto& sec = renderer.sections();
    for (const DrawCmd* r : Commands(CmdType::RoundedRect, sec.boardBegin, sec.boardEnd))
      if (SameColor(r->color, GameConst::Instance->GetColor(1)) && Vector2::Distance(Centre(r->rect), centre) < 1)
        return r->rect.width;
    return 0.0f;
  };
  // One step is enough to make the tile visible but leaves it near the start of its growth. With a
  // settled width of 144 it must still be under 0.6 x 144 = 86.4.
  app->Step();
  const float first = width();
  Steps(20);
  const float settled = width();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, settled * 0.6f) << "it starts small";
  EXPECT_NEAR(settled, kRestingTile, 1);
}

TEST_F(RenderTest, AMergeThatSendsASoldierShowsItTravellingFromTheTileToTheField) {
  StartGame();
  Game2048Manager& board = *Game2048Manager::Instance;
  BattleGameManager& battle = *BattleGameManager::Instance;
  // Swipe round until a merge sends a soldier.
  const Vector2 drags[] = {{0, -240}, {-240, 0}, {0, 240}, {240, 0}};
  // The live soldier count is the signal for a send. Both loops below stop at the very step in
  // which it changes, so the token is caught at the start of its flight.
  size_t soldiers = battle.LivePlayerDict().size();
  for (int attempt = 0; attempt < 40 && battle.LivePlayerDict().size() == soldiers; ++attempt) {
    Swipe(drags[attempt % 4]);
    for (int i = 0; i < 30 && battle.LivePlayerDict().size() == soldiers; ++i) app->Step();
    // Settling happens only when no soldier came. After a send it would run further steps, and the
    // token would have travelled on before the first look at it.
    if (battle.LivePlayerDict().size() == soldiers) Settle();
  }
  ASSERT_GT(battle.LivePlayerDict().size(), soldiers) << "a merge sent a soldier";
  ASSERT_EQ(board.Sends().size(), 1u);
  // A copy, not a reference: the level and the target are still needed after the token has landed
  // and the board's list of sends has changed.
  const Game2048Manager::Send send = board.Sends().back();
  const float boardTop = renderer.camera().LayoutToOutput({0, render::Camera::kBandBottom}).y;
  // The token: the biggest disc of the sends' section, in the tile's colour.
  auto token = [&](Vector2& at) {
    Build(kPhone);
    const auto& sec = renderer.sections();
    float best = 0;
    for (uint32_t i = sec.sendsBegin; i < sec.sendsEnd; ++i) {
      const DrawCmd& cmd = list.cmds[i];
      if (cmd.type == CmdType::Circle && SameColor(cmd.color, GameConst::Instance->GetColor(send.level)) &&
          cmd.rect.width > best)
        best = cmd.rect.width, at = Centre(cmd.rect);
    }
    return best > 0;
  };
  Vector2 first, last;
  ASSERT_TRUE(token(first));
  EXPECT_GT(first.y, boardTop) << "it starts on the board";
  const int standing = int(battle.LivePlayerDict().size() + battle.LiveEnemyDict().size());
  // The soldier is in the live dictionary as soon as the merge sends it, but is not drawn until
  // the token arrives. Hence one badge fewer than there are soldiers.
  EXPECT_EQ(renderer.badgeCount(), standing - 1) << "the soldier is not on the field before its token lands";
  int frames = 1;
  // Follows the token until a frame no longer shows it, keeping its last place. The count starts
  // at 1 for the frame already drawn above, and the limit of 60 ends the loop if the token never
  // lands.
  for (Vector2 p; frames < 60; ++frames) {
    app->Step();
    if (!token(p)) break;
    last = p;
  }
  EXPECT_LT(last.y, boardTop) << "and ends on the field";
  const Vector2 soldier = renderer.camera().Project(send.to).point;
  EXPECT_LT(Vector2::Distance(last, soldier), 80 * renderer.camera().layoutScale()) << "where the soldier stands";
  // Frames become seconds at 60 a second; the tolerance of 0.05 s allows three frames either way.
  EXPECT_NEAR(frames / 60.0f, Game2048Manager::kSendTime, 0.05f);
  Build(kPhone);
  EXPECT_EQ(renderer.badgeCount(), int(battle.LivePlayerDict().size() + battle.LiveEnemyDict().size()));
}

TEST_F(RenderTest, HudTextsSitNearTheTopAndFollowTheSafeArea) {
  StartGame();
  GameObject* trophy = app->scene().Find("Canvas/UIRoot/Hud/BtnTrophy/TrophyText");
  ASSERT_NE(trophy, nullptr);
  // The expected text is read from the scene, so the test does not depend on the number of
  // trophies.
  const std::string shown = trophy->GetComponent<Text>()->displayedText();
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    const Rect vp = SceneRenderer::Viewport(output);
    const float s = vp.width / 720;
    const DrawCmd* text = FindText(shown, renderer.sections().uiBegin, renderer.sections().uiEnd);
    ASSERT_NE(text, nullptr);
    EXPECT_GE(text->rect.y, vp.y);
    // The whole text must fit in the top 110 layout pixels, and its font scales with the viewport:
    // 36 on the phone, 54 on kLarge.
    EXPECT_LE(text->rect.y + text->rect.height, vp.y + 110 * s);
    EXPECT_NEAR(text->fontSize, 36 * s, 0.05f);
    EXPECT_EQ(text->align, render::TextAlign::Center);
  }
  // A notch taking the top 80 pixels: the heads-up bar moves under it.
  Build(kPhone);
  // Keeps the y value and not the command, because the Build after the notch refills the list.
  const float before = FindText(shown, renderer.sections().uiBegin, renderer.sections().uiEnd)->rect.y;
  // The safe area has its origin at the bottom-left, so a height of 1200 from y 0 leaves out the
  // top 1280 - 1200 = 80 pixels. The steps after it let the layout take the change up before
  // drawing.
  Screen::SetSafeArea({0, 0, 720, 1200});
  Steps(2);
  Build(kPhone);
  const DrawCmd* moved = FindText(shown, renderer.sections().uiBegin, renderer.sections().uiEnd);
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->rect.y, before + 80, 0.5f);
}

TEST_F(RenderTest, SoldiersOfTheTwoSidesAreDrawnInTheirColoursFarthestFirst) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  for (int i = 0; i < 3; ++i) {
    battle.SpawnEnemy(3);
    battle.SpawnPlayer(5);
  }
  app->Step();
  ASSERT_EQ(battle.LivePlayerDict().size(), 3u);
  // At least three, not exactly three: the game may have sent enemies of its own besides those
  // spawned here.
  ASSERT_GE(battle.LiveEnemyDict().size(), 3u);
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    EXPECT_EQ(renderer.soldierCount(), int(battle.LivePlayerDict().size() + battle.LiveEnemyDict().size()));
    const auto& sec = renderer.sections();
    // Each soldier wears a badge ringed in its side's colour.
    std::vector<uint32_t> players, enemies;
    for (uint32_t i = sec.battlefieldBegin; i < sec.battlefieldEnd; ++i) {
      if (list.cmds[i].type != CmdType::RoundedRect) continue;
      if (SameColor(list.cmds[i].color, render::SoldierPainter::kPlayerSide)) players.push_back(i);
      if (SameColor(list.cmds[i].color, render::SoldierPainter::kEnemySide)) enemies.push_back(i);
    }
    EXPECT_EQ(players.size(), battle.LivePlayerDict().size());
    EXPECT_EQ(enemies.size(), battle.LiveEnemyDict().size());
    ASSERT_FALSE(players.empty());
    ASSERT_FALSE(enemies.empty());
    // The enemies stand far up the field: their badges are drawn before the nearer player soldiers', higher.
    EXPECT_LT(enemies.back(), players.front());
    EXPECT_LT(list.cmds[enemies.front()].rect.y, list.cmds[players.front()].rect.y);
    // Back to front within a side too: depth never grows along the list.
    float last = INFINITY;
    // A command does not say whose badge it is, so each is matched to the soldier whose projected
    // x is nearest to its centre. The depths found this way may only fall from one badge to the
    // next; starting from infinity lets the first one pass, and the small margin absorbs rounding.
    for (uint32_t i : players) {
      const Vector2 c = Centre(list.cmds[i].rect);
      float depth = INFINITY;
      float best = INFINITY;
      for (const auto& [id, soldier] : battle.LivePlayerDict()) {
        const auto p = renderer.camera().Project(soldier->transform().position());
        if (std::fabs(p.point.x - c.x) < best) best = std::fabs(p.point.x - c.x), depth = p.depth;
      }
      EXPECT_LE(depth, last + 1e-3f);
      last = depth;
    }
  }
  // Body parts keep their template colours: the sides' bodies differ.
  const Charactor* player = battle.LivePlayerDict().front().second;
  const Charactor* enemy = battle.LiveEnemyDict().front().second;
  const Color playerBody = player->transform().Find("Model")->GetChild(0)->GetComponent<SpriteRenderer>()->color;
  const Color enemyBody = enemy->transform().Find("Model")->GetChild(0)->GetComponent<SpriteRenderer>()->color;
  EXPECT_FALSE(SameColor(playerBody, enemyBody));
  Build(kPhone);
  int playerBodies = 0, enemyBodies = 0;
  for (uint32_t i = renderer.sections().battlefieldBegin; i < renderer.sections().battlefieldEnd; ++i) {
    // Each comparison adds 1 or 0, so these count the commands in either body colour.
    playerBodies += SameColor(list.cmds[i].color, playerBody);
    enemyBodies += SameColor(list.cmds[i].color, enemyBody);
  }
  EXPECT_GE(playerBodies, 1);
  EXPECT_GE(enemyBodies, 1);
}

TEST_F(RenderTest, BadgesShowTheTilesNumberAndColourOverEverySoldierAndNeverCoverEachOther) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  // A crowd: every spawn point taken on both sides, and more soldiers on the first of them.
  for (int i = 0; i < 12; ++i) {
    battle.SpawnPlayer(3 + i % 5);
    battle.SpawnEnemy(3 + i % 4);
  }
  app->Step();
  const Color playerBody =
      battle.LivePlayerDict().front().second->transform().Find("Model")->GetChild(0)->GetComponent<SpriteRenderer>()->color;
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    const auto& sec = renderer.sections();
    struct Badge {
      uint32_t at;
      Rect face;
    };
    std::vector<Badge> badges;
    uint32_t lastBody = 0;
    for (uint32_t i = sec.battlefieldBegin; i < sec.battlefieldEnd; ++i) {
      const DrawCmd& cmd = list.cmds[i];
      // Body commands are known by the player's body colour. After the loop this is the index of
      // the last one, which every badge has to come after.
      if (SameColor(cmd.color, playerBody)) lastBody = i;
      if (cmd.type != CmdType::Text || !SameColor(list.runs[cmd.first].color, render::SoldierPainter::kBadgeText))
        continue;
      // The face under the number has the colour of the tile that shows that number.
      const std::string text = TextOf(list, cmd);
      // Turns the shown number back into a level by trying them in order: "64" gives 6, as level n
      // shows 2 to the power n. Reaching 20 means that no tile shows such a text.
      int level = 1;
      while (level < 20 && BasicBlock::NumberText(level) != text) ++level;
      ASSERT_LT(level, 20) << "a badge shows a tile's number, not " << text;
      ASSERT_GT(i, 0u);
      // The renderer emits a badge's face directly before its number, so the command at i - 1 is
      // the face. The ASSERT above keeps that index from going below 0.
      const DrawCmd& face = list.cmds[i - 1];
      EXPECT_EQ(face.type, CmdType::RoundedRect);
      EXPECT_TRUE(SameColor(face.color, GameConst::Instance->GetColor(level))) << text;
      badges.push_back({i, face.rect});
    }
    // There are at least 24 soldiers, yet not every one need have a badge: in a crowd some are
    // left out so that the rest do not overlap. badgeCount counts those really drawn.
    EXPECT_GE(int(badges.size()), 12) << "most soldiers of the crowd keep their badge";
    EXPECT_EQ(renderer.badgeCount(), int(badges.size()));
    for (const Badge& b : badges) EXPECT_GT(b.at, lastBody) << "badges are drawn over every soldier";
    // Compares each pair once. The inequalities are strict, so badges that merely touch along an
    // edge do not count as overlapping.
    for (size_t a = 0; a < badges.size(); ++a)
      for (size_t b = a + 1; b < badges.size(); ++b) {
        const Rect& p = badges[a].face;
        const Rect& q = badges[b].face;
        EXPECT_FALSE(p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height)
            << "badges " << a << " and " << b << " overlap";
      }
  }
}

TEST_F(RenderTest, BaseBarsAndTheirNumbersAreDrawnOverSoldiersStandingOnTheWall) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  // Soldiers can only be added while GamePause is off, so the flag is cleared for the two spawns
  // and the pause is then put back. From there on only this test moves them.
  battle.PauseGame(true);
  battle.GamePause = false;  // soldiers still come, but nobody moves
  battle.SpawnPlayer(6);
  battle.SpawnPlayer(6);
  battle.PauseGame(true);
  ASSERT_EQ(battle.LivePlayerDict().size(), 2u);
  const Vector3 bar = battle.PlayerHp->position();
  const Color body = battle.LivePlayerDict().front().second->transform().Find("Model")->GetChild(0)
                         ->GetComponent<SpriteRenderer>()->color;
  const Color fill = battle.PlayerHp->GetComponent<PlayerHp>()->FillSprite->color;
  const std::string hp = std::to_string(battle.PlayerBuilding->Hp());
  // Both on the player's wall, from just past it to a little up the field: their bodies and badges reach its bar.
  for (float ahead = -1.5f; ahead < 4; ahead += 0.25f)
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y << ", " << ahead << " ahead of the bar");
    battle.LivePlayerDict()[0].second->transform().SetPosition({bar.x - 0.5f, 0, bar.z + ahead});
    battle.LivePlayerDict()[1].second->transform().SetPosition({bar.x + 1.6f, 0, bar.z + ahead + 0.2f});
    Build(output);
    const auto& sec = renderer.sections();
    // The last body and the first piece of the bar are what matters: if even the first piece comes
    // after the last body, the whole bar lies over the soldiers. UINT32_MAX stands for a bar not
    // found yet, 0 for a body not found.
    uint32_t lastBody = 0, firstBar = UINT32_MAX;
    Rect barRect{};
    for (uint32_t i = sec.battlefieldBegin; i < sec.battlefieldEnd; ++i) {
      if (SameColor(list.cmds[i].color, body)) lastBody = i;
      if (SameColor(list.cmds[i].color, fill) && firstBar == UINT32_MAX) firstBar = i, barRect = list.cmds[i].rect;
    }
    ASSERT_NE(lastBody, 0u);
    ASSERT_NE(firstBar, UINT32_MAX);
    EXPECT_GT(firstBar, lastBody) << "the bar is drawn over them";
    const DrawCmd* number = FindText(hp, sec.battlefieldBegin, sec.battlefieldEnd);
    const DrawCmd* level = FindText("Lv 1", sec.battlefieldBegin, sec.battlefieldEnd);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(level, nullptr);
    // Their badges, which would sit right on the bar, keep off it and its number.
    int badges = 0;
    // The text's rectangle can be wider than its digits, so the digits' area is estimated at 0.6
    // of the font size per character around the centre. Three digits at size 20 give a width of
    // 36, starting 18 left of the centre.
    const Rect numberInk{number->rect.x + number->rect.width / 2 - number->fontSize * 0.3f * float(hp.size()),
                         number->rect.y, number->fontSize * 0.6f * float(hp.size()), number->rect.height};
    for (uint32_t i = sec.battlefieldBegin; i < sec.battlefieldEnd; ++i) {
      const DrawCmd& cmd = list.cmds[i];
      if (cmd.type != CmdType::Text || !SameColor(list.runs[cmd.first].color, render::SoldierPainter::kBadgeText))
        continue;
      ++badges;
      const Rect& b = list.cmds[i - 1].rect;
      for (const Rect& r : {barRect, numberInk})
        EXPECT_FALSE(b.x < r.x + r.width && r.x < b.x + b.width && b.y < r.y + r.height && r.y < b.y + b.height)
            << "a badge covers the bar or its number";
    }
    // Both badges must still be drawn. Without this count the overlap checks above would also pass
    // if the renderer simply dropped them.
    EXPECT_EQ(badges, 2);
    // Subtracting the start of the array turns the pointer into an index, which can be compared
    // with firstBar for the painting order.
    EXPECT_GT(number - list.cmds.data(), firstBar);
    EXPECT_GE(number->fontSize, render::BattlefieldPainter::kOverlayFont * renderer.camera().layoutScale() - 0.01f);
    // The number right of the bar, the level left of it.
    EXPECT_GT(number->rect.x, barRect.x);
    // The label's centre is compared, since its rectangle may reach further right than the letters
    // do.
    EXPECT_LT(level->rect.x + level->rect.width / 2, barRect.x);
  }
}

TEST_F(RenderTest, TheRoundBannerAndTheWinConfettiLeaveTheClashAndTheCountdownClear) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  battle.PauseGame(true);
  const Vector2 output = kPhone;
  Build(output);
  // A UI rectangle (surface pixels, origin bottom-left) in the output.
  auto onOutput = [&](const char* path) {
    GameObject* obj = app->scene().Find(path);
    EXPECT_NE(obj, nullptr) << path;
    const Rect r = obj ? obj->GetComponent<RectTransform>()->WorldRect() : Rect{};
    const Rect vp = SceneRenderer::Viewport(output);
    const float s = vp.width / 720;
    return Rect{vp.x + r.x * s, vp.y + (1280 - r.y - r.height) * s, r.width * s, r.height * s};
  };
  auto meets = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  const Rect countdown = onOutput("Canvas/UIRoot/Game/CountDown");
  const Rect banner = onOutput("Canvas/UIRoot/Game/RoundBanner");
  // Where the armies meet: the middle of the field, a soldier's height up.
  Rect clash{INFINITY, INFINITY, 0, 0};
  float right = -INFINITY, bottom = -INFINITY;
  for (float x : {-3.0f, 3.0f})
    for (float y : {0.0f, 2.0f})
      for (float z : {-2.5f, 2.5f}) {
        const Vector2 p = renderer.camera().Project({x, y, z}).point;
        clash.x = std::min(clash.x, p.x), clash.y = std::min(clash.y, p.y);
        right = std::max(right, p.x), bottom = std::max(bottom, p.y);
      }
  clash.width = right - clash.x, clash.height = bottom - clash.y;
  EXPECT_FALSE(meets(banner, clash)) << "the banner covers the clash";
  EXPECT_FALSE(meets(banner, countdown));

  // The confetti, frame by frame, never flies over the countdown.
  std::vector<Color> colours(std::begin(render::ParticlePainter::kConfetti), std::end(render::ParticlePainter::kConfetti));
  for (const ParticleSystem* ps : ParticleManager::Instance->WinParticleArray) colours.push_back(ps->color);
  auto confetti = [&](const DrawCmd& cmd) {
    return cmd.type == CmdType::Polygon && cmd.count == 4 && std::any_of(colours.begin(), colours.end(), [&](Color c) {
             return Near(cmd.color.r, c.r, 1e-4f) && Near(cmd.color.g, c.g, 1e-4f) && Near(cmd.color.b, c.b, 1e-4f);
           });
  };
  ParticleManager::Instance->PlayWinParticle();
  int pieces = 0, over = 0;
  // 95 frames are a little over the 1.5 seconds for which the win effect plays, so its whole
  // flight is covered.
  for (int frame = 0; frame < 95; ++frame) {
    app->Step();
    Build(output);
    for (uint32_t i = renderer.sections().battlefieldBegin; i < renderer.sections().battlefieldEnd; ++i) {
      if (!confetti(list.cmds[i])) continue;
      ++pieces;
      for (uint32_t k = 0; k < list.cmds[i].count; ++k) {
        const Vector2 p = list.points[list.cmds[i].first + k];
        // Adds 1 for each corner inside the countdown's rectangle, edges included.
        over += p.x >= countdown.x && p.x <= countdown.x + countdown.width && p.y >= countdown.y &&
                p.y <= countdown.y + countdown.height;
      }
    }
  }
  // A piece is counted again in every frame that shows it. This lower limit makes sure that
  // confetti was really recognised; otherwise finding none over the countdown would prove nothing.
  EXPECT_GT(pieces, 1000);
  EXPECT_EQ(over, 0) << "corners of confetti over the countdown";
}

TEST_F(RenderTest, TheBoardShowsItIsLockedFromTheCountdownsEndToTheNextRound) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  // Draws a fresh frame and looks for the lock's label. Its position is checked only when it is
  // shown, so the helper serves for both the locked and the open board.
  auto lockShown = [&] {
    Build(kPhone);
    const auto& sec = renderer.sections();
    const DrawCmd* label = FindText("SOLDIERS FIGHTING", sec.uiBegin, sec.uiEnd);
    if (!label) return false;
    // Over the board, under the battlefield.
    const float boardTop = renderer.camera().LayoutToOutput({0, render::Camera::kBandBottom}).y;
    EXPECT_GT(label->rect.y, boardTop);
    return true;
  };
  EXPECT_FALSE(lockShown());
  // Waits for the countdown to run out, at most 3600 steps or one minute. The wait for the next
  // round below may take two minutes, and also ends if the game pauses, in which case the ASSERT
  // after it fails.
  for (int i = 0; i < 60 * 60 && battle.CountDownEnable(); ++i) app->Step();
  ASSERT_FALSE(battle.CountDownEnable());
  EXPECT_TRUE(lockShown());
  for (int i = 0; i < 60 * 120 && !battle.CountDownEnable() && !battle.GamePause; ++i) app->Step();
  ASSERT_TRUE(battle.CountDownEnable()) << "the next round came";
  EXPECT_FALSE(lockShown());
}

TEST_F(RenderTest, AHitSoldierFlashesForAMoment) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  battle.SpawnPlayer(5);
  app->Step();
  Charactor* soldier = battle.LivePlayerDict().front().second;
  const Color body = soldier->transform().Find("Model")->GetChild(0)->GetComponent<SpriteRenderer>()->color;
  // Counts battlefield commands in exactly the body's colour. The test compares differences, so
  // other things of that colour do not matter as long as they stay the same.
  auto bodies = [&] {
    Build(kPhone);
    int n = 0;
    for (uint32_t i = renderer.sections().battlefieldBegin; i < renderer.sections().battlefieldEnd; ++i)
      n += SameColor(list.cmds[i].color, body);
    return n;
  };
  const int before = bodies();  // the body, and whatever else on the field shares its colour
  ASSERT_GE(before, 1);
  // No step is run between the hit and the next drawing, so the flash must show at once. The
  // soldier has to survive the hit: a dead one could also lower the count by one, for another
  // reason.
  soldier->OnAttack(1);
  ASSERT_GT(soldier->HP(), 0);
  EXPECT_EQ(bodies(), before - 1) << "the body is whitened by the hit";
  Steps(12);
  EXPECT_EQ(bodies(), before) << "and back to its colour a fifth of a second later";
}

TEST_F(RenderTest, ThePerspectivePutsThePlayersLineLowAndLargeAndTheEnemysHighAndSmall) {
  StartGame();
  const BattleGameManager& battle = *BattleGameManager::Instance;
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    const render::Camera& camera = renderer.camera();
    const Rect band = camera.band();
    const auto player = camera.Project(battle.PlayerContainer->position());
    const auto enemy = camera.Project(battle.EnemyContainer->position());
    ASSERT_TRUE(player.visible && enemy.visible);
    EXPECT_GT(player.point.y, enemy.point.y);
    // Scale and depth must agree: the player's line is nearer, so its depth is smaller and its
    // scale at least a fifth larger than the enemy's.
    EXPECT_GT(player.scale, enemy.scale * 1.2f) << "soldiers shrink with distance";
    EXPECT_LT(player.depth, enemy.depth);
    for (const auto& p : {player, enemy}) {
      EXPECT_GT(p.point.y, band.y);
      EXPECT_LT(p.point.y, band.y + band.height);
      EXPECT_NEAR(p.point.x, band.x + band.width / 2, 0.5f) << "the field's middle is the picture's middle";
    }
  }
  // A polygon that reaches behind the camera is cut, not thrown across the screen.
  const render::Camera& camera = renderer.camera();
  const Vector3 eye = camera.eye();
  // Two corners lie above and behind the eye and two on the ground before it, so the polygon
  // crosses the camera's plane. Its cut form must have at least three finite points.
  const Vector3 quad[] = {{-5, eye.y + 10, eye.z - 10}, {5, eye.y + 10, eye.z - 10}, {5, 0, 5}, {-5, 0, 5}};
  std::vector<Vector2> out;
  camera.ProjectPolygon(quad, 4, out);
  ASSERT_GE(out.size(), 3u);
  for (Vector2 p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // The corners in front keep their places; the ones behind are replaced by the cut.
  for (const Vector3& corner : {quad[2], quad[3]}) {
    const Vector2 at = camera.Project(corner).point;
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](Vector2 p) { return Vector2::Distance(p, at) < 0.01f; }));
  }
  // Project still returns a point for a corner behind the camera, though a meaningless one. The
  // cut polygon must not contain it.
  for (const Vector3& corner : {quad[0], quad[1]}) {
    const Vector2 at = camera.Project(corner).point;
    EXPECT_FALSE(std::any_of(out.begin(), out.end(), [&](Vector2 p) { return Vector2::Distance(p, at) < 1; }));
  }
  ASSERT_LT(camera.Depth(quad[0]), 0) << "two corners are behind the camera";
  // With all corners behind the camera nothing is left. The vector still holds the previous
  // polygon at this point, so an empty result also shows that ProjectPolygon replaces its content
  // and does not append.
  const Vector3 behind[] = {quad[0], quad[1], {0, eye.y + 20, eye.z - 20}};
  camera.ProjectPolygon(behind, 3, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(RenderTest, HiddenScreensAndDisabledGraphicsDrawNothing) {
  StartGame();
  GameObject* setting = app->scene().Find("Canvas/UIRoot/Setting");
  ASSERT_NE(setting, nullptr);
  ASSERT_FALSE(setting->activeSelf());
  // Draws again without a step, so a change through SetActive has to show in the very next frame.
  auto shows = [&](const std::string& text) {
    Build(kPhone);
    return FindText(text, renderer.sections().uiBegin, renderer.sections().uiEnd) != nullptr;
  };
  EXPECT_FALSE(shows("SETTINGS"));
  setting->SetActive(true);
  EXPECT_TRUE(shows("SETTINGS"));
  setting->SetActive(false);
  EXPECT_FALSE(shows("SETTINGS"));

  // A disabled image of a shown screen leaves no sprite behind.
  auto* shop = app->scene().Find("Canvas/UIRoot/Hud/BtnShop")->GetComponent<Image>();
  ASSERT_NE(shop->sprite(), nullptr);
  // Counts sprites by their atlas rectangle. Other graphics may use the same art, so the test
  // expects exactly one fewer after disabling the image, not none.
  auto sprites = [&]() {
    Build(kPhone);
    int n = 0;
    for (const DrawCmd& cmd : list.cmds) n += cmd.type == CmdType::Sprite && cmd.src == shop->sprite()->rect;
    return n;
  };
  const int with = sprites();
  EXPECT_GE(with, 1);
  shop->SetEnabled(false);
  EXPECT_EQ(sprites(), with - 1);
}

TEST_F(RenderTest, BuildingAFrameReadsTheSceneOnly) {
  StartGame();
  BattleGameManager::Instance->SpawnEnemy(2);
  Steps(3);
  Build(kLarge);
  // A copy, because the second Build writes into the same list.
  const DrawList first = list;
  // The game's random numbers are untouched and the same scene gives the same frame.
  Random::InitState(99);
  const int32_t expected = Random::Range(0, 1 << 30);
  Random::InitState(99);
  Build(kLarge);
  EXPECT_EQ(Random::Range(0, 1 << 30), expected);
  ASSERT_EQ(list.cmds.size(), first.cmds.size());
  for (size_t i = 0; i < list.cmds.size(); ++i) {
    EXPECT_EQ(list.cmds[i].type, first.cmds[i].type) << i;
    EXPECT_EQ(list.cmds[i].rect, first.cmds[i].rect) << i;
  }
  EXPECT_EQ(list.points, first.points);
}

TEST_F(RenderTest, TheLinkChainIsOnePathThroughItsTilesUnderTheirNumbers) {
  BoardChoice::SetLink(true);
  StartGame();
  LinkGameManager& board = *LinkGameManager::Instance;
  // Waits for the link board by its own IsAtRest, since Settle asks the 2048 board. The tiles are
  // overwritten only when nothing is falling any more.
  for (int i = 0; i < 120 && !board.IsAtRest(); ++i) app->Step();
  Steps(30);  // the tiles have popped in
  // Three tiles of one level in an L from the top-left corner, dragged and held.
  const Vector2Int chain[] = {{0, 4}, {1, 4}, {1, 3}};
  for (Vector2Int cell : chain) {
    // The three tiles are forced to level 5, which shows 32, so the chain is allowed whatever the
    // board was dealt.
    ASSERT_NE(board.GetBlock(cell), nullptr);
    board.GetBlock(cell)->Initialize(5, cell);
  }
  auto at = [&](Vector2Int cell) {
    const Vector3 p = board.GridToPosition(cell);
    return Vector2{p.x, p.y};
  };
  Input::InjectPointerDown(at(chain[0]));
  app->Step();
  // One step per move lets the board read the finger on each tile; several moves in a single step
  // could skip the corner tile. The finger stays down, so the chain is still open while the frames
  // are drawn.
  for (Vector2Int cell : {chain[1], chain[2]}) {
    Input::InjectPointerMove(at(cell));
    app->Step();
  }
  ASSERT_TRUE(board.IsMouseDown);

  const Color bar = board.GetBlock(chain[1])->gameObject().GetComponent<BlockEntity>()->LinkLine->GetComponent<SpriteRenderer>()->color;
  for (Vector2 output : kOutputs) {
    SCOPED_TRACE(testing::Message() << output.x << "x" << output.y);
    Build(output);
    const auto& sec = renderer.sections();
    auto centre = [&](Vector2Int cell) { return BoardToOutput(at(cell), output); };
    // The path: one band from each tile to the next, in the chain's order.
    std::vector<uint32_t> bands;
    for (uint32_t i = sec.boardBegin; i < sec.boardEnd; ++i)
      if (list.cmds[i].type == CmdType::Line && SameColor(list.cmds[i].color, render::BoardPainter::kChainPath))
        bands.push_back(i);
    // Three tiles have two gaps, hence two bands. Each band's two points are the centres of
    // neighbouring tiles in the order of the drag.
    ASSERT_EQ(bands.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      const DrawCmd& band = list.cmds[bands[k]];
      EXPECT_LT(Vector2::Distance(list.points[band.first], centre(chain[k])), 1);
      EXPECT_LT(Vector2::Distance(list.points[band.first + 1], centre(chain[k + 1])), 1);
    }
    // Every chained tile is ringed and its number lies over the path; the link bars are not drawn.
    for (Vector2Int cell : chain) {
      bool ringed = false;
      for (const DrawCmd* r : Commands(CmdType::RoundedRect, sec.boardBegin, sec.boardEnd))
        ringed = ringed || (SameColor(r->color, render::BoardPainter::kChainRing) &&
                            Vector2::Distance(Centre(r->rect), centre(cell)) < 1);
      EXPECT_TRUE(ringed) << cell.x << "," << cell.y;
      bool numberAbove = false;
      // The search starts after the last band, so a number that is found there is painted over the
      // whole path.
      for (uint32_t i = bands.back() + 1; i < sec.boardEnd; ++i)
        numberAbove = numberAbove || (list.cmds[i].type == CmdType::Text && TextOf(list, list.cmds[i]) == "32" &&
                                      Vector2::Distance(Centre(list.cmds[i].rect), centre(cell)) < 1);
      EXPECT_TRUE(numberAbove) << cell.x << "," << cell.y;
    }
    for (uint32_t i = sec.boardBegin; i < sec.boardEnd; ++i)
      EXPECT_FALSE(SameColor(list.cmds[i].color, bar)) << "a link bar at command " << i;
  }

  // Let go: the chain merges and the path is gone.
  Input::InjectPointerUp(at(chain[2]));
  app->Step();
  Build(kPhone);
  for (uint32_t i = renderer.sections().boardBegin; i < renderer.sections().boardEnd; ++i)
    EXPECT_FALSE(SameColor(list.cmds[i].color, render::BoardPainter::kChainPath)) << i;
}

TEST_F(RenderTest, EveryMapDrawsItsOwnSkyLandAndSceneryFromTheAtlas) {
  StartGame();
  BattleGameManager::Instance->PauseGame(true);
  std::string text;
  ASSERT_TRUE(Assets::ReadText("scene/Battle.json", text));
  const nlohmann::json data = nlohmann::json::parse(text);
  const auto& maps = data["MapPrefabList"];
  ASSERT_EQ(maps.size(), 8u);
  auto colour = [](const nlohmann::json& v) {
    Color c;
    EXPECT_TRUE(Color::TryParseHtml(v.get<std::string>().c_str(), c)) << v;
    return c;
  };
  // The art a section draws: the atlas rectangles of its sprites.
  auto drawn = [&](const Sprite& s) {
    for (uint32_t i = renderer.sections().battlefieldBegin; i < renderer.sections().battlefieldEnd; ++i)
      if (list.cmds[i].type == CmdType::Sprite && list.cmds[i].src == s.rect) return true;
    return false;
  };
  // Both forts, whichever map is shown.
  std::vector<std::string> forts;
  for (const auto& base : data["Bases"])
    for (const auto& part : base["Parts"]) forts.push_back(part["Shape"].get<std::string>());
  for (size_t m = 0; m < maps.size(); ++m) {
    const auto& map = maps[m];
    SCOPED_TRACE(map["Name"].get<std::string>());
    BattleGameManager::Instance->SpawnMap(static_cast<int>(m));
    app->Step();
    Build(kPhone);
    const auto fills = Commands(CmdType::FillRect, renderer.sections().battlefieldBegin, renderer.sections().battlefieldEnd);
    // The first filled rectangle of the battlefield section lies under everything else there, so
    // it has to be the top of the sky.
    ASSERT_FALSE(fills.empty());
    EXPECT_TRUE(SameColor(fills.front()->color, colour(map["Sky"]["Top"]))) << "the sky's top band first";
    // The land around the map: its own colour, else its ground's darkened.
    const Color ground = colour(map["Ground"]["Color"]);
    // A map may name its land colour; without one the ground's colour scaled by 0.82 is expected,
    // the same rule for every such map.
    const Color land = map["Sky"].contains("Land") ? colour(map["Sky"]["Land"]) : render::Scaled(ground, 0.82f);
    bool landDrawn = false;
    for (const DrawCmd* p : Commands(CmdType::Polygon, renderer.sections().battlefieldBegin, renderer.sections().battlefieldEnd))
      landDrawn = landDrawn || SameColor(p->color, land);
    EXPECT_TRUE(landDrawn);
    std::vector<std::string> art = forts;
    // Only shapes whose name starts with "GUI/" are sprites of the atlas; the other props are left
    // out here. The four characters of that prefix are cut off again for the lookup below.
    for (const auto& prop : map["Props"])
      if (prop["Shape"].get<std::string>().rfind("GUI/", 0) == 0) art.push_back(prop["Shape"].get<std::string>());
    EXPECT_GE(art.size(), forts.size() + 3) << "a map has props of its own";
    for (const std::string& name : art) {
      const Sprite* s = SpriteManager::Instance().GetSprite("GUI", name.substr(4));
      ASSERT_NE(s, nullptr) << name << " is not in the atlas: run scripts/make_art.py";
      EXPECT_TRUE(drawn(*s)) << name;
    }
  }
}

TEST_F(RenderTest, BurstEffectsShowWhilePlayingAndVanishAfter) {
  StartGame();
  BattleGameManager::Instance->PauseGame(true);  // no soldier comes or goes meanwhile
  ParticleManager& particles = *ParticleManager::Instance;
  // One effect per case: how to start it, how many frames to wait until it is well under way, and
  // its length in seconds.
  struct Case {
    const char* kind;
    void (*play)(ParticleManager&);
    int frames;  // into the effect
    float lasts;
  } cases[] = {
      {"death", [](ParticleManager& p) { p.PlayEnemyParticle({1, 0, 2}); }, 6, 0.6f},
      {"hit", [](ParticleManager& p) { p.PlayFightParticle({-1, 0, 0}); }, 3, 0.3f},
      {"win", [](ParticleManager& p) { p.PlayWinParticle(); }, 30, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Two seconds, longer than the longest effect here, so the count taken next is that of a quiet
    // field.
    Steps(120);  // earlier effects are over
    Build(kPhone);
    const uint32_t quiet = renderer.sections().battlefieldEnd - renderer.sections().battlefieldBegin;
    c.play(particles);
    Steps(c.frames);
    Build(kPhone);
    const uint32_t busy = renderer.sections().battlefieldEnd - renderer.sections().battlefieldBegin;
    EXPECT_GT(busy, quiet + 3);
    // Runs the effect's full length and five frames more; for the win that is 1.5 x 60 + 5 = 95
    // steps. The count must then be back at the quiet one exactly, so not one command may linger.
    Steps(int(c.lasts * 60) + 5);
    Build(kPhone);
    EXPECT_EQ(renderer.sections().battlefieldEnd - renderer.sections().battlefieldBegin, quiet);
  }
}

// A group's picture relative to its bounds: what a front end keeps as a bitmap.
struct GroupPicture {
  std::vector<CmdType> types;
  std::vector<Color> colors;
  std::vector<float> coords;  // rects and points from the bounds' bottom centre, pixels
  float size = 1;             // the bounds' height
};
// Takes the index of a GroupBegin marker and reads the count commands after it. Coordinates are
// taken from the bottom centre of the bounds: in a group at {100, 200, 40, 60} the origin is {120,
// 260} and the point {110, 230} becomes {-10, -30}.
GroupPicture PictureOf(const DrawList& list, size_t begin) {
  const DrawCmd& g = list.cmds[begin];
  GroupPicture p;
  const float ox = g.rect.x + g.rect.width / 2, oy = g.rect.y + g.rect.height;
  p.size = g.rect.height;
  auto put = [&](float x, float y) {
    p.coords.push_back(x - ox);
    p.coords.push_back(y - oy);
  };
  for (size_t i = begin + 1; i <= begin + g.count; ++i) {
    const DrawCmd& c = list.cmds[i];
    p.types.push_back(c.type);
    p.colors.push_back(c.color);
    // Polygons and lines have their shape in list.points. For the other types two opposite corners
    // of the rectangle say the same.
    if (c.type == CmdType::Polygon || c.type == CmdType::Line) {
      for (uint32_t k = c.first; k < c.first + c.count; ++k) put(list.points[k].x, list.points[k].y);
    } else {
      put(c.rect.x, c.rect.y);
      put(c.rect.x + c.rect.width, c.rect.y + c.rect.height);
    }
  }
  return p;
}

TEST_F(RenderTest, GroupsOfOneKeyDrawOnePictureWhereverTheyStandAndRecur) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  for (int i = 0; i < 6; ++i) {
    battle.SpawnPlayer(3 + i % 3);
    battle.SpawnEnemy(2 + i % 3);
  }
  std::unordered_map<uint64_t, GroupPicture> seen;
  int groups = 0, checked = 0;
  std::set<int> states;
  // Runs 15 seconds of fighting and draws every third frame, 300 in all, so that figures are seen
  // in many poses and places.
  for (int frame = 0; frame < 900; ++frame) {
    app->Step();
    if (frame % 3) continue;
    for (const auto& [id, soldier] : battle.LivePlayerDict())
      if (const Animator* anim = soldier->transform().Find("Model")->GetComponent<Animator>())
        states.insert(anim->GetInteger("state"));
    Build(kPhone);
    for (size_t i = 0; i < list.cmds.size(); ++i) {
      const DrawCmd& g = list.cmds[i];
      if (g.type != CmdType::GroupBegin) continue;
      ++groups;
      // The marker spans its commands up to the end marker, nothing nested, and its bounds hold their ink.
      ASSERT_LT(i + g.count + 1, list.cmds.size());
      ASSERT_EQ(list.cmds[i + g.count + 1].type, CmdType::GroupEnd);
      // Bounds takes a half-open range, so this covers the commands between the two markers
      // without the markers themselves.
      const Rect ink = list.Bounds(i + 1, i + g.count + 1);
      for (size_t k = i + 1; k <= i + g.count; ++k) {
        ASSERT_NE(list.cmds[k].type, CmdType::GroupBegin);
        ASSERT_NE(list.cmds[k].type, CmdType::ClipPush);
      }
      EXPECT_TRUE(Near(ink.x, g.rect.x, 1e-3f) && Near(ink.y, g.rect.y, 1e-3f) &&
                  Near(ink.width, g.rect.width, 1e-3f) && Near(ink.height, g.rect.height, 1e-3f));
      // The same key is the same picture, at most a size step (about 3%) bigger or smaller, or half a
      // pixel off: the same relative to its bounds.
      GroupPicture p = PictureOf(list, i);
      // emplace leaves an existing entry alone, so seen holds the first picture of each key and
      // later ones are compared with that. A new key has nothing to compare with yet.
      auto [it, fresh] = seen.emplace(g.key, p);
      if (fresh) continue;
      ++checked;
      const GroupPicture& first = it->second;
      ASSERT_EQ(p.types, first.types) << "frame " << frame;
      for (size_t k = 0; k < p.colors.size(); ++k) EXPECT_TRUE(SameColor(p.colors[k], first.colors[k]));
      ASSERT_EQ(p.coords.size(), first.coords.size());
      float worst = 0;
      for (size_t k = 0; k < p.coords.size(); ++k)
        worst = std::max(worst, std::fabs(p.coords[k] / p.size * first.size - first.coords[k]) - 0.5f);
      EXPECT_LT(worst, 0.01f * first.size) << "frame " << frame << ": a key drawn as two pictures";
    }
  }
  ASSERT_GT(groups, 1000) << "every soldier and badge is a group";
  EXPECT_GE(states.size(), 3u) << "the soldiers ran and fought";
  // Pictures recur: a key per figure per frame would give a front end nothing to keep.
  EXPECT_GT(checked, groups / 2) << seen.size() << " keys for " << groups << " groups";
}

TEST(DrawListGroupTest, AGroupKnowsItsLengthAndInkAndPacksItsKey) {
  DrawList list;
  list.FillRect({0, 0, 4, 4}, Color::white());
  const size_t g = list.BeginGroup(0x123456789abcdef0ull);
  list.RoundedRect({10, 20, 30, 10}, 4, Color::white());
  // The line at y 50 with width 6 covers x 2 to 28 and y 47 to 53. It sets the group's left edge
  // at 2; the polygon sets the right edge at 50, the top at 15 and the bottom at 60, so the bounds
  // are 48 by 45.
  list.Line({5, 50}, {25, 50}, 6, Color::white());  // bounded 3 px around: half its width
  list.Polygon({{40, 15}, {50, 25}, {45, 60}}, Color::white());
  list.EndGroup(g);
  const size_t empty = list.BeginGroup(7);
  list.EndGroup(empty);  // nothing in it: no markers at all
  // One fill, the opening marker, three shapes and the closing marker make six. The empty group
  // has taken its marker back.
  ASSERT_EQ(list.cmds.size(), 6u);
  const DrawCmd& m = list.cmds[g];
  EXPECT_EQ(m.count, 3u);
  EXPECT_EQ(list.cmds[5].type, CmdType::GroupEnd);
  EXPECT_FLOAT_EQ(m.rect.x, 2);
  EXPECT_FLOAT_EQ(m.rect.y, 15);
  EXPECT_FLOAT_EQ(m.rect.width, 48);
  EXPECT_FLOAT_EQ(m.rect.height, 45);

  render::PackedDrawList packed;
  packed.Pack(list);
  using P = render::PackedDrawList;
  // Every command takes kCommandWords words, so the one at index g starts at g times that. The
  // 64-bit key is split over two words, the lower 32 bits in kKeyLow.
  const uint32_t* w = packed.commands().data() + g * P::kCommandWords;
  EXPECT_EQ(w[P::kType], uint32_t(CmdType::GroupBegin));
  EXPECT_EQ(w[P::kCount], 3u);
  EXPECT_EQ(w[P::kKeyLow], 0x9abcdef0u);
  EXPECT_EQ(w[P::kKeyHigh], 0x12345678u);
  EXPECT_FLOAT_EQ(P::AsFloat(w[P::kX]), 2);
  EXPECT_FLOAT_EQ(P::AsFloat(w[P::kH]), 45);
  EXPECT_EQ(P::PackColor(m.color) >> 24, 0u) << "a marker has no colour of its own";
}

// Groups keyed by what they draw: the same shapes anywhere share a key; another text, image or
// piece of an image is another picture (a board tile showing 4 instead of 2 in the same colours).
TEST(DrawListGroupTest, ContentKeysTellPicturesApartByShapesTextsAndImages) {
  struct Case {
    const char* what;
    std::function<void(DrawList&, float)> draw;  // at x offset dx
    bool sameAsFirst;
  };
  // Returns a function that draws the tile at a given offset. It captures text, image and srcX by
  // value, so it remains valid after this call has returned.
  auto tile = [](const std::string& text, const std::string& image, float srcX) {
    return [=](DrawList& l, float dx) {
      l.RoundedRect({dx, 0, 40, 40}, 6, Color{0.8f, 0.7f, 0.5f, 1});
      l.Sprite(image, {srcX, 0, 16, 16}, {dx + 4, 4, 16, 16}, Color::white());
      l.Text({{text, Color::white()}}, {dx, 0, 40, 40}, 20, render::TextAlign::Center, render::TextVAlign::Middle);
    };
  };
  const std::vector<Case> cases = {
      {"the first", tile("2", "a.png", 0), true},
      {"the same elsewhere", tile("2", "a.png", 0), true},
      {"another text", tile("4", "a.png", 0), false},
      {"another image", tile("2", "b.png", 0), false},
      {"another piece of the image", tile("2", "a.png", 16), false},
  };
  uint64_t first = 0;
  float dx = 0;
  for (const Case& c : cases) {
    DrawList list;
    // With 0 passed in, the group's key comes from what is drawn in it. It is therefore read only
    // after EndGroup, when the content is complete.
    const size_t g = list.BeginGroup(0);
    c.draw(list, dx);
    list.EndGroup(g);
    // Each case is drawn 100 pixels further right. The second one must still get the first one's
    // key, which shows that position does not count, so the later differences come from the
    // content alone.
    dx += 100;
    // A first of 0 means that no key has been taken yet; the opening case sets it and then
    // compares equal to itself.
    if (!first) first = list.cmds[g].key;
    EXPECT_EQ(list.cmds[g].key == first, c.sameAsFirst) << c.what;
  }
}

// The battlefield behind the soldiers and the board come as one group each, whose key stays while
// their picture does: a front end keeps each as one bitmap through a fight.
TEST_F(RenderTest, TheBackdropAndTheBoardAreGroupsThatStayWhileTheCameraDoes) {
  StartGame();
  BattleGameManager& battle = *BattleGameManager::Instance;
  for (int i = 0; i < 4; ++i) battle.SpawnPlayer(2), battle.SpawnEnemy(2);
  std::vector<uint64_t> backdrops, boards;
  for (int frame = 0; frame < 120; ++frame) {
    app->Step();
    // Draws frames 0, 20, 40 and so on up to 100, six in all, while the soldiers run on in
    // between.
    if (frame % 20) continue;
    Build(kPhone);
    // The first group of the frame spans the battlefield's width, before any soldier's.
    const auto g = std::find_if(list.cmds.begin(), list.cmds.end(),
                                [](const DrawCmd& c) { return c.type == CmdType::GroupBegin; });
    ASSERT_NE(g, list.cmds.end());
    EXPECT_GE(g->rect.width, kPhone.x - 1);
    EXPECT_GE(g->count, 2u) << "the sky and the land at least";
    backdrops.push_back(g->key);
    // The board's: the next group as wide as the screen, after the battlefield's.
    const auto b = std::find_if(g + 1, list.cmds.end(), [](const DrawCmd& c) {
      return c.type == CmdType::GroupBegin && c.rect.width >= kPhone.x - 1;
    });
    ASSERT_NE(b, list.cmds.end());
    EXPECT_GT(b->rect.y, kPhone.y / 3) << "the board is the lower one";
    boards.push_back(b->key);
  }
  // All keys are compared with the first one, so a single change anywhere in the two seconds
  // fails.
  for (uint64_t k : backdrops) EXPECT_EQ(k, backdrops[0]) << "the still backdrop changed its key";
  for (uint64_t k : boards) EXPECT_EQ(k, boards[0]) << "the still board changed its key";
}

TEST(SoldierPoseTest, TheThreeAttacksReadDifferently) {
  using render::SoldierPainter;
  // At the hit moment of each clip.
  const auto slash = SoldierPainter::PoseAt(SoldierPainter::kSlash, 0.5f);
  const auto thrust = SoldierPainter::PoseAt(SoldierPainter::kThrust, 0.5f);
  // The smash lands later than the other two, at 0.6 of its clip instead of 0.5. At 0.45 the
  // weapon is still raised past -120 degrees and at 0.6 it is beyond 60, so it swings more than
  // half a turn in between.
  const auto smash = SoldierPainter::PoseAt(SoldierPainter::kSmash, 0.6f);
  // A slash sweeps its weapon in an arc it leaves behind.
  EXPECT_GT(slash.trail, 0.5f);
  // trailFrom is the angle at which the trail begins, so the difference is the arc that the weapon
  // leaves behind it.
  EXPECT_GT(slash.weaponAngle - slash.trailFrom, 45.0f);
  EXPECT_LT(slash.lunge, 0.2f);
  // A thrust lunges with the weapon levelled, speed lines behind it.
  EXPECT_GT(thrust.lunge, 0.4f);
  EXPECT_NEAR(thrust.weaponAngle, 90, 1);
  EXPECT_GT(thrust.streaks, 0.5f);
  EXPECT_EQ(thrust.trail, 0);
  // A smash comes down from overhead, squashing the body and ringing the ground.
  EXPECT_LT(SoldierPainter::PoseAt(SoldierPainter::kSmash, 0.45f).weaponAngle, -120);
  EXPECT_GT(smash.weaponAngle, 60);
  EXPECT_LT(smash.squashY, 0.95f);
  EXPECT_GE(smash.shock, 0);
  // Running bobs and swings the legs; standing holds the weapon as the template does.
  const auto run = SoldierPainter::PoseAt(SoldierPainter::kRun, 0.25f);
  EXPECT_GT(run.lift, 0.05f);
  EXPECT_GT(std::fabs(run.legSwing), 0.5f);
  EXPECT_FALSE(SoldierPainter::PoseAt(SoldierPainter::kStand, 0.3f).weaponPosed);
  // Every pose is back at rest where its clip loops.
  for (int state : {SoldierPainter::kSlash, SoldierPainter::kThrust, SoldierPainter::kSmash}) {
    // Compares the start with a moment just before the clip's end. A difference would show as a
    // jerk each time the attack repeats.
    const auto a = SoldierPainter::PoseAt(state, 0.0f), b = SoldierPainter::PoseAt(state, 0.9999f);
    EXPECT_NEAR(a.weaponAngle, b.weaponAngle, 1) << state;
    EXPECT_NEAR(a.lunge, b.lunge, 0.01f) << state;
  }
}

}  // namespace
}  // namespace sl
