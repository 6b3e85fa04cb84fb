// Turns the live scene into one frame's draw list for any front end. The
// picture is the 720-wide portrait layout centred in the output: 9:16 in a
// wider output (dark bars beside it), the whole output when it is taller (a
// tall phone: the layout grows to 1280 units or more, the battlefield with
// it), up to kTallestAspect (dark bars above and below beyond that). Drawing order: the sky
// and the battlefield through the perspective camera (clipped to the area
// above the board), then the swipe board, the soldiers a merge is sending on
// their way from the board to the field, then the UI canvases. Only what is
// active and enabled is drawn; the scene is only read, never changed.
//
// The renderer keeps its scratch lists between frames, so after the first
// frames building a frame of the same scene allocates next to nothing; keep
// one renderer and one DrawList for the life of a front end.
//
// Front ends: make the device screen (Screen::SetSize and the safe area) the
// viewport's size, so the UI lays itself out for the picture and touches land
// where things are drawn; the canvas is drawn onto the viewport in any case.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "render/BattlefieldPainter.h"
#include "render/BoardPainter.h"
#include "render/Camera.h"
#include "render/CanvasPainter.h"
#include "render/DrawList.h"

namespace sl {
class Game2048Manager;
class GameConst;
class GameObject;
class Scene;
}  // namespace sl

namespace sl::render {

class SceneRenderer {
 public:
  // Width over height of the picture.
  static constexpr float kAspect = 9.0f / 16.0f;
  // The tallest picture drawn, width over height.
  static constexpr float kTallestAspect = 9.0f / 22.0f;
  static constexpr Color kLetterbox{0.06f, 0.06f, 0.08f, 1};

  // Where each layer's commands are in the last frame's list: [begin, end).
  struct Sections {
    uint32_t battlefieldBegin = 0, battlefieldEnd = 0;
    uint32_t boardBegin = 0, boardEnd = 0;
    uint32_t sendsBegin = 0, sendsEnd = 0;  // soldiers on their way from a merge to the field
    uint32_t uiBegin = 0, uiEnd = 0;
  };

  // The picture centred in an output of that size, in output pixels
  // (origin top-left), whole pixels as the front ends use them.
  static Rect Viewport(Vector2 outputSize);

  // Replaces `out` with the frame of `scene` for an output of `outputSize` pixels.
  void Build(Scene& scene, Vector2 outputSize, DrawList& out);

  // The camera of the last frame (fitted to its viewport).
  const Camera& camera() const { return mCamera; }
  Camera& camera() { return mCamera; }
  const Sections& sections() const { return mSections; }
  // Soldiers drawn in the last frame.
  int soldierCount() const { return mBattlefield.soldierCount(); }
  // Soldiers' badges drawn in the last frame.
  int badgeCount() const { return mBattlefield.badgeCount(); }

 private:
  // Each soldier a merge just sent, as a glowing token of its tile flying from the tile to where it stands.
  void PaintSends(const Rect& viewport, double now, const Game2048Manager* board, const GameConst* gc,
                  DrawList& out);

  Camera mCamera;
  Sections mSections;
  std::vector<GameObject*> mWorld, mBoards, mCanvases;
  BattlefieldPainter mBattlefield;
  BoardPainter mBoard;
  CanvasPainter mUI;
};

}  // namespace sl::render
