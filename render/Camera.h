// The perspective camera of the battlefield: it stands behind and above the
// player's base and looks down the field toward +z, so the player's line is
// low on screen and the enemy's line high and smaller. It maps world points
// into the battlefield band of the 720-wide layout (between the heads-up bar
// and the board's top edge), scaled into the output viewport, and tells how
// far a point is (for back-to-front sorting) and how many pixels a world unit
// covers there (so soldiers shrink with distance).
#pragma once

#include <vector>

#include "platform/Math.h"

namespace sl::render {

class Camera {
 public:
  // The layout the camera is fitted to, in pixels from the top-left corner.
  static constexpr float kLayoutWidth = 720;
  static constexpr float kLayoutHeight = 1280;
  static constexpr float kBandTop = 110;     // under the heads-up bar
  static constexpr float kBandBottom = 580;  // the board's top edge, 700 px above the bottom
  static constexpr float kBoardHeight = kLayoutHeight - kBandBottom;
  // Points closer than this along the view axis are behind the picture.
  static constexpr float kNear = 0.5f;

  struct Projected {
    Vector2 point;    // output pixels, origin top-left
    float depth = 0;  // world units along the view axis; larger is farther
    float scale = 0;  // output pixels per world unit at that depth
    bool visible = false;  // in front of the near plane
  };

  // The default pose over the whole output of the 720x1280 layout.
  Camera();

  // Where the camera stands and what it looks at; the vertical field of view
  // (degrees) spans the battlefield band.
  void SetPose(Vector3 eye, Vector3 target, float fovDegrees);
  // The layout's place in the output, in output pixels: 720 wide, and 1280
  // or more high. A taller layout (a tall phone) keeps the heads-up bar at
  // the top and the board at the bottom; the band between them grows, the
  // field seen at the same scale with more of it above and below.
  void SetViewport(Rect viewport);

  Vector3 eye() const { return mEye; }
  Rect viewport() const { return mViewport; }
  // Output pixels per layout pixel.
  float layoutScale() const { return mLayoutScale; }
  // The layout's height in layout pixels (1280 for a 9:16 picture).
  float layoutHeight() const { return mLayoutHeight; }
  // The band's bottom edge (the board's top), layout pixels from the top.
  float bandBottom() const { return mLayoutHeight - kBoardHeight; }
  // The battlefield band in output pixels.
  Rect band() const;

  Projected Project(Vector3 world) const;
  float Depth(Vector3 world) const;
  // Output pixels per world unit at a depth.
  float PixelsPerUnit(float depth) const;
  // How much a flat shape on the ground at `world` is squeezed vertically:
  // the sine of the angle between the line of sight and the ground.
  float GroundSqueeze(Vector3 world) const;
  // Projects a convex polygon, cut at the near plane; `out` is replaced.
  void ProjectPolygon(const Vector3* points, int count, std::vector<Vector2>& out) const;
  // A layout point (pixels from the top-left of the 720x1280 layout) in output pixels.
  Vector2 LayoutToOutput(Vector2 layout) const;

 private:
  // Camera space: x right, y up, z along the view.
  Vector3 ToView(Vector3 world) const;
  Vector2 ViewToOutput(Vector3 view) const;

  Vector3 mEye;
  Vector3 mRight{1, 0, 0};
  Vector3 mUp{0, 1, 0};
  Vector3 mForward{0, 0, 1};
  float mFocal = 1;  // layout pixels at depth 1
  Rect mViewport{0, 0, kLayoutWidth, kLayoutHeight};
  float mLayoutScale = 1;
  float mLayoutHeight = kLayoutHeight;
  // Scratch for polygon clipping, kept between frames.
  mutable std::vector<Vector3> mClipped;
};

}  // namespace sl::render
