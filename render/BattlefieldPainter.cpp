/*
 * Turns the active world objects into draw commands for one frame in two passes. First Walk
 * descends from each root, composing transforms in a Context, and AddSprite and the component
 * branches sort what they find into flat lists; nothing is drawn yet. Then Paint sorts those lists
 * and hands each entry to the matching painter, so drawing order depends on depth and layer rather
 * than on the tree. Entries refer to each other by index and to the scene by raw pointer, so the
 * scene must not change between the walk and the end of Paint. Badges wait until every soldier is
 * drawn, because their layout needs all of them and the overlay's rectangles.
 */
#include "render/BattlefieldPainter.h"

#include <algorithm>
#include <cmath>

#include "battle/Charactor.h"
#include "battle/CharactorEntity.h"
#include "battle/MapSky.h"
#include "board/Game2048Manager.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl::render {

namespace {

// Corner of a flat rounded shape over its shorter side.
constexpr float kFlatRoundness = 0.15f;
// Segments per quarter turn. Both ends of an arc are emitted, so each corner gives 5 points and a
// rounded flat shape 20.
constexpr int kArcSteps = 4;

}  // namespace

void BattlefieldPainter::Paint(const std::vector<GameObject*>& roots, const Camera& camera, Rect clip,
                               DrawList& out) {
  // Walk and AddSprite read the camera through this pointer to compute depths, so it must be set
  // before the first Walk.
  mCamera = &camera;
  mSeq = 0;
  mSoldiers.clear();
  mParts.clear();
  mFlats.clear();
  mSprites.clear();
  mLabels.clear();
  mEffects.clear();
  mUprights.clear();
  mOverlay.clear();
  mBadges.clear();
  mHasGround = false;
  mGround = kLand;
  mSkyTop = kSkyTop;
  mSkyHorizon = kSkyHorizon;
  mLand = Color{0, 0, 0, 0};

  const Context top;
  for (const GameObject* root : roots) Walk(*root, top);
  // Part pointers are filled in only now: mParts may reallocate while the walk still appends to
  // it, so until here a soldier keeps just the index of its first part. Soldiers enter the upright
  // list with layer 0 and sequence numbers after everything the walk queued, so at equal depth and
  // layer they are drawn last.
  for (Soldier& s : mSoldiers) {
    s.view.parts = mParts.data() + s.firstPart;
    mUprights.push_back({Kind::Soldier, 0, camera.Depth(s.view.position), mSeq++,
                         static_cast<uint32_t>(&s - mSoldiers.data())});
  }

  // On the ground: by layer, then far to near.
  std::sort(mFlats.begin(), mFlats.end(), [](const Flat& a, const Flat& b) {
    // The sequence number settles full ties. std::sort is not stable, so without it two flats of
    // equal layer and depth could swap from frame to frame and flicker.
    if (a.sprite->sortingOrder != b.sprite->sortingOrder) return a.sprite->sortingOrder < b.sprite->sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.seq < b.seq;
  });
  // The sky, the land and the ground's shapes up to the first soldier's disc: one picture that stays
  // while the camera does, so a front end that keeps bitmaps draws it as one.
  const size_t backdrop = out.BeginGroup(0);
  PaintBackdrop(camera, clip, out);
  size_t firstSoldierFlat = 0;
  // Stops at the first soldier's shadow, even if plain flats follow it in the sort. Those are
  // drawn by the loop below, outside the group, because the shadows between them move with the
  // soldiers.
  while (firstSoldierFlat < mFlats.size() && mFlats[firstSoldierFlat].soldier < 0)
    PaintFlat(mFlats[firstSoldierFlat++], camera, out);
  out.EndGroup(backdrop);
  for (size_t k = firstSoldierFlat; k < mFlats.size(); ++k) {
    const Flat& f = mFlats[k];
    // A soldier counts as on the way when it is the player's and stands within 0.01 units of the
    // target of a send younger than kSendTime. Its shadow and disc are held back here and its body
    // in the loop over the uprights, so the two checks must stay together.
    if (f.soldier >= 0 && mSoldiers[static_cast<size_t>(f.soldier)].onTheWay) continue;
    if (f.soldier >= 0 && mSoldiers[static_cast<size_t>(f.soldier)].view.camp != CampType::None) {
      // The disc and the shadow under a soldier: one small picture that recurs.
      const Soldier& s = mSoldiers[static_cast<size_t>(f.soldier)];
      // The disc takes its width from the shadow sprite as transformed to the world, so scaling
      // the shadow or the soldier scales the disc too. A soldier of camp None skips this branch
      // and gets its shadow alone.
      const Vector3 size = f.world.Vector({f.sprite->size.x, 0, 0});
      const size_t group = out.BeginGroup(0);
      SoldierPainter::PaintSideDisc(s.view.camp, s.view.position, size.magnitude(), camera, out);
      PaintFlat(f, camera, out);
      out.EndGroup(group);
      continue;
    }
    PaintFlat(f, camera, out);
  }

  // Standing: far to near, then by layer.
  std::sort(mUprights.begin(), mUprights.end(), [](const Upright& a, const Upright& b) {
    // Depth decides first here, unlike on the ground; the layer only separates things at exactly
    // the same depth.
    if (a.depth != b.depth) return a.depth > b.depth;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });
  for (const Upright& u : mUprights) {
    switch (u.kind) {
      case Kind::Sprite: PaintSprite(mSprites[u.index], camera, out); break;
      case Kind::Label: PaintLabel(mLabels[u.index], camera, out); break;
      case Kind::Soldier: {
        if (mSoldiers[u.index].onTheWay) break;
        BadgeSpot spot;
        // The badge is only noted down, with an empty box and not yet shown. PaintBadges fills in
        // both once all the candidates are known.
        if (mSoldierPainter.Paint(mSoldiers[u.index].view, camera, mShapes, out, &spot) && spot.level > 0)
          mBadges.push_back({spot, {}, false});
        break;
      }
      case Kind::Effect:
        mParticlePainter.Paint(*static_cast<const ParticleSystem*>(mEffects[u.index].item),
                               mEffects[u.index].position, camera, mShapes, out);
        break;
    }
  }

  // Over everything standing: the badges, kept off the overlay, then the overlay in its layers.
  mBlocked.clear();
  // Must run before PaintBadges, which tests against these rectangles. Their order does not
  // matter, so the overlay can be sorted afterwards.
  for (const Upright& u : mOverlay) {
    Rect r;
    if (OverlayRect(u, camera, r)) mBlocked.push_back(r);
  }
  PaintBadges(clip, out);
  // Depth plays no part in the overlay: equal layers keep the order in which the walk met them.
  std::sort(mOverlay.begin(), mOverlay.end(), [](const Upright& a, const Upright& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  for (const Upright& u : mOverlay) {
    if (u.kind == Kind::Sprite)
      PaintSprite(mSprites[u.index], camera, out);
    else
      PaintLabel(mLabels[u.index], camera, out);
  }
}

void BattlefieldPainter::PaintBadges(Rect clip, DrawList& out) {
  // Reset before the early return, so a frame without badges reports zero rather than the last
  // frame's count.
  mBadgesShown = 0;
  if (mBadges.empty()) return;
  // Nearest first: the nearer soldier's badge keeps its place.
  mBadgeOrder.resize(mBadges.size());
  for (uint32_t i = 0; i < mBadgeOrder.size(); ++i) mBadgeOrder[i] = i;
  // Sorts indices rather than the badges, so the grid cells can refer to a badge by a number that
  // stays put. Equal depths fall back to the index, which keeps the placement steady between
  // frames.
  std::sort(mBadgeOrder.begin(), mBadgeOrder.end(), [this](uint32_t a, uint32_t b) {
    return mBadges[a].spot.depth != mBadges[b].spot.depth ? mBadges[a].spot.depth < mBadges[b].spot.depth : a < b;
  });
  // Starting from 1 keeps the cell size at one pixel or more, so the divisions by it below stay
  // defined.
  float widest = 1;
  for (PlacedBadge& b : mBadges) {
    const Vector2 size = SoldierPainter::BadgeSize(b.spot);
    b.box = {0, 0, size.x, size.y};
    widest = std::max(widest, std::max(size.x, size.y));
  }
  // A grid of cells as big as the largest badge: a badge can only meet those of its own and the next cells.
  mBadgeCell = widest;
  // The extra columns leave a margin on both sides. With a clip 400 wide and cells of 30, there
  // are 13 + 3 = 16 columns; positions inside the clip fall in columns 1 to 14, and 0 and 15 take
  // what lies outside.
  mBadgeColumns = std::max(1, int(clip.width / mBadgeCell) + 3);
  mBadgeRows = std::max(1, int(clip.height / mBadgeCell) + 3);
  const size_t cells = size_t(mBadgeColumns) * size_t(mBadgeRows);
  // The grid only ever grows, and clearing a cell keeps its storage, so later frames rarely
  // allocate. Only the cells in use this frame are cleared; any beyond them may hold old indices
  // and must not be read.
  if (mBadgeCells.size() < cells) mBadgeCells.resize(cells);
  for (size_t i = 0; i < cells; ++i) mBadgeCells[i].clear();
  auto cellOf = [&](float x, float y, int& cx, int& cy) {
    // Clamping puts badges far outside the clip into the border cells. It never moves neighbouring
    // cells apart, so the search around a cell still finds them.
    cx = std::clamp(int((x - clip.x) / mBadgeCell) + 1, 0, mBadgeColumns - 1);
    cy = std::clamp(int((y - clip.y) / mBadgeCell) + 1, 0, mBadgeRows - 1);
  };
  const float gap = 1.0f;
  // Tests a candidate against the overlay one by one and against placed badges through the grid.
  // Boxes must be at least one pixel apart: next to a box spanning 0 to 20, one starting at 20.5
  // on the same rows is refused and one starting at 21 fits.
  auto fits = [&](const Rect& r) {
    for (const Rect& o : mBlocked)
      if (r.x < o.x + o.width + gap && o.x < r.x + r.width + gap && r.y < o.y + o.height + gap &&
          o.y < r.y + r.height + gap)
        return false;
    int cx, cy;
    cellOf(r.x + r.width / 2, r.y + r.height / 2, cx, cy);
    for (int y = std::max(0, cy - 1); y <= std::min(mBadgeRows - 1, cy + 1); ++y)
      for (int x = std::max(0, cx - 1); x <= std::min(mBadgeColumns - 1, cx + 1); ++x)
        for (uint32_t other : mBadgeCells[size_t(y) * size_t(mBadgeColumns) + size_t(x)]) {
          const Rect& o = mBadges[other].box;
          if (r.x < o.x + o.width + gap && o.x < r.x + r.width + gap && r.y < o.y + o.height + gap &&
              o.y < r.y + r.height + gap)
            return false;
        }
    return true;
  };
  // Where a badge may go, in badge sizes from its place over the head: there, a step up, up to either side.
  static constexpr Vector2 kTries[] = {{0, 0}, {0, -1.05f}, {-0.6f, -0.55f}, {0.6f, -0.55f}, {0, -2.1f}};
  // Greedy: a placed badge is never moved again, so a farther one has to settle for the room that
  // is left.
  for (uint32_t i : mBadgeOrder) {
    PlacedBadge& b = mBadges[i];
    const float w = b.box.width, h = b.box.height;
    for (const Vector2& t : kTries) {
      // The anchor is the middle of the box's bottom edge, and y grows downward. For a 30 by 20
      // badge anchored at (100, 50) the first try has its corner at (85, 30), the step up at (85,
      // 9) and the left one at (67, 19). If all five tries fail, the badge stays unshown.
      const Rect r{b.spot.anchor.x - w / 2 + t.x * w, b.spot.anchor.y - h + t.y * h, w, h};
      if (!fits(r)) continue;
      b.box = r;
      b.shown = true;
      int cx, cy;
      cellOf(r.x + w / 2, r.y + h / 2, cx, cy);
      // Filed by the centre of its final box, the same point fits uses for the lookup.
      mBadgeCells[size_t(cy) * size_t(mBadgeColumns) + size_t(cx)].push_back(i);
      break;
    }
  }
  // Drawn far to near, so the list reads back to front like the soldiers.
  for (auto it = mBadgeOrder.rbegin(); it != mBadgeOrder.rend(); ++it) {
    const PlacedBadge& b = mBadges[*it];
    if (!b.shown) continue;
    mSoldierPainter.PaintBadge(b.spot, {b.box.x + b.box.width / 2, b.box.y + b.box.height / 2}, out);
    ++mBadgesShown;
  }
}

void BattlefieldPainter::Walk(const GameObject& obj, const Context& parent) {
  // An inactive object hides its whole subtree, while a disabled component further down is skipped
  // alone and the children are still visited.
  if (!obj.activeSelf()) return;
  // Works on a copy, so what this object adds reaches its children but not its siblings.
  Context ctx = parent;
  const WorldMatrix local = WorldMatrix::Local(obj);
  ctx.world = parent.world * local;
  ctx.rotation = parent.rotation * obj.localRotation();
  ctx.scale = Vector3::Scale(parent.scale, obj.localScale());
  if (ctx.inModel) {
    ctx.model = parent.model * local;
    ctx.modelScale = Vector3::Scale(parent.modelScale, obj.localScale());
  }

  // The model is recognised on the way down, below the soldier's own object, since the index is
  // set only in the component loop. From here part transforms start afresh, leaving out the
  // model's own placement; its accumulated scale goes to the view instead.
  if (ctx.soldier >= 0 && !ctx.inModel && &obj == mSoldiers[static_cast<size_t>(ctx.soldier)].model) {
    ctx.inModel = true;
    ctx.model = WorldMatrix{};
    ctx.modelScale = Vector3::one();
    Soldier& s = mSoldiers[static_cast<size_t>(ctx.soldier)];
    s.view.modelScale = ctx.scale;
    // Fallback for an entity that names no animator of its own.
    if (!s.view.animator) s.view.animator = obj.GetComponent<Animator>();
  }

  // The context can change during this loop: components listed after the soldier's entity already
  // see its index, those before it do not.
  for (const auto& owned : obj.components()) {
    const Component* c = owned.get();
    if (!c->enabled()) continue;
    // Sprites first: they are most of what the walk meets.
    if (auto* sr = dynamic_cast<const SpriteRenderer*>(c)) {
      AddSprite(*sr, ctx);
    } else if (auto* entity = dynamic_cast<const CharactorEntity*>(c)) {
      // A soldier: its model's parts are posed and drawn as one figure.
      Soldier s;
      s.root = &obj;
      s.model = entity->ModelTran;
      s.shadow = entity->ShadowRenderer;
      s.view.position = ctx.world.translation();
      s.view.rotation = ctx.rotation;
      s.view.animator = entity->Anim;
      if (const auto* brain = obj.GetComponent<Charactor>()) {
        s.view.camp = brain->Camp();
        s.view.level = brain->Level();
        // A negative time stands for no hit. The flash fades linearly from 1 to 0: a hit 0.03 s
        // ago gives 1 - 0.03 / 0.12 = 0.75.
        if (brain->LastHitTime() >= 0) {
          const float since = float(Time::time() - brain->LastHitTime());
          if (since >= 0 && since < kHitFlash) s.view.flash = 1 - since / kHitFlash;
        }
        // A soldier whose merge's token is still flying stands where the token will land.
        if (const Game2048Manager* board = mSwipe; board && brain->Camp() == CampType::Player)
          for (const Game2048Manager::Send& send : board->Sends())
            if (Time::time() - send.time < Game2048Manager::kSendTime &&
                (send.to - s.view.position).sqrMagnitude() < 1e-4f)
              s.onTheWay = true;
      }
      // The parts of a soldier must lie side by side in mParts, because the view addresses them as
      // a start and a count. The depth-first walk ensures this as long as no soldier sits inside
      // another's model.
      s.firstPart = static_cast<uint32_t>(mParts.size());
      ctx.soldier = static_cast<int>(mSoldiers.size());
      ctx.inModel = false;
      // Has to be stored before the children are walked, as they look the soldier up by index.
      // That vector may grow during the walk, so no reference into it may be kept across a Walk
      // call.
      mSoldiers.push_back(s);
    } else if (auto* effect = dynamic_cast<const ParticleSystem*>(c)) {
      if (!effect->isPlaying()) continue;
      // Layer 100 puts a burst after sprites, labels and soldiers of lower layers at the same
      // depth. Effects go to the uprights whatever their kind, never to the overlay.
      mUprights.push_back({Kind::Effect, 100, mCamera->Depth(ctx.world.translation()), mSeq++,
                           static_cast<uint32_t>(mEffects.size())});
      mEffects.push_back({effect, ctx.world.translation(), {1, 1}});
    } else if (auto* label = dynamic_cast<const TextMesh*>(c)) {
      (label->sortingOrder >= kOverlayOrder ? mOverlay : mUprights)
          .push_back({Kind::Label, label->sortingOrder, mCamera->Depth(ctx.world.translation()), mSeq++,
                      static_cast<uint32_t>(mLabels.size())});
      mLabels.push_back({label, ctx.world.translation(), {ctx.scale.x, ctx.scale.y}});
    } else if (auto* sky = dynamic_cast<const MapSky*>(c)) {
      // If several sky components are active, the last one met sets the colours.
      mSkyTop = sky->top;
      mSkyHorizon = sky->horizon;
      mLand = sky->land;
    }
  }
  for (const auto& child : obj.children()) Walk(*child, ctx);
}

// Sends a sprite to one of three places: the ground list if it is flat, even inside a model; the
// current soldier's parts if it is under the model; otherwise the uprights or the overlay, by its
// layer.
void BattlefieldPainter::AddSprite(const SpriteRenderer& sprite, const Context& ctx) {
  const SpriteRenderer* sr = &sprite;
  if (sr->flat) {
    int soldier = -1;
    if (ctx.soldier >= 0 && mSoldiers[static_cast<size_t>(ctx.soldier)].shadow == sr) soldier = ctx.soldier;
    mFlats.push_back({sr, ctx.world, mCamera->Depth(ctx.world.translation()), mSeq++, soldier});
    // The lowest flat layer is the map's ground; the land around takes its colour.
    if (soldier < 0 && (!mHasGround || sr->sortingOrder < mGroundOrder)) {
      // On equal layers the first sprite met stays the ground. Soldiers' shadows are left out, so
      // their colour cannot tint the land.
      mHasGround = true;
      mGroundOrder = sr->sortingOrder;
      mGround = sr->color;
    }
  } else if (ctx.inModel) {
    Soldier& s = mSoldiers[static_cast<size_t>(ctx.soldier)];
    mParts.push_back({sr, ctx.model.translation(), {ctx.modelScale.x, ctx.modelScale.y}});
    // Must go up with each push into mParts, as it is the length of the soldier's run of parts.
    ++s.view.partCount;
  } else {
    (sr->sortingOrder >= kOverlayOrder ? mOverlay : mUprights)
        .push_back({Kind::Sprite, sr->sortingOrder, mCamera->Depth(ctx.world.translation()), mSeq++,
                    static_cast<uint32_t>(mSprites.size())});
    mSprites.push_back({sr, ctx.world.translation(), {ctx.scale.x, ctx.scale.y}});
  }
}

void BattlefieldPainter::PaintBackdrop(const Camera& camera, Rect clip, DrawList& out) {
  // Sky in a few bands, lighter toward the horizon.
  constexpr int kBands = 6;
  for (int i = 0; i < kBands; ++i) {
    const float y0 = clip.y + clip.height * float(i) / kBands;
    const float y1 = clip.y + clip.height * float(i + 1) / kBands;
    // Each band reaches half a pixel into the next to hide seams. Dividing by kBands - 1 makes the
    // mix run 0, 0.2, up to 1, so the last band has the full horizon colour.
    out.FillRect({clip.x, y0, clip.width, y1 - y0 + 0.5f}, Mix(mSkyTop, mSkyHorizon, float(i) / (kBands - 1)));
  }
  // The land around the map (the map's own, else darker than its ground) up to the horizon.
  const Color land = mLand.a > 0 ? mLand : Scaled(Color{mGround.r, mGround.g, mGround.b, 1}, 0.82f);
  mCorners.clear();
  mCorners.push_back({-60, 0, -40});
  mCorners.push_back({60, 0, -40});
  mCorners.push_back({60, 0, kHorizonZ});
  mCorners.push_back({-60, 0, kHorizonZ});
  auto& pts = mShapes.points();
  camera.ProjectPolygon(mCorners.data(), static_cast<int>(mCorners.size()), pts);
  if (pts.size() >= 3) out.Polygon(pts, land);
  // A soft haze along the horizon.
  const Camera::Projected h = camera.Project({0, 0, kHorizonZ});
  if (h.visible) {
    const float t = 6 * camera.layoutScale();
    out.FillRect({clip.x, h.point.y - t * 0.5f, clip.width, t}, Color{1, 1, 1, 0.25f});
  }
}

void BattlefieldPainter::PaintFlat(const Flat& f, const Camera& camera, DrawList& out) {
  const SpriteRenderer& sr = *f.sprite;
  if (sr.color.a <= 0) return;
  const float w = sr.size.x * 0.5f, h = sr.size.y * 0.5f;  // size.y runs along the ground's z
  auto& pts = mShapes.points();
  mCorners.clear();
  switch (ShapePainter::Classify(sr.sprite)) {
    case ShapePainter::Shape::Circle: {
      const Vector3 centre = f.world.translation();
      const Camera::Projected c = camera.Project(centre);
      if (!c.visible) return;
      // Circles are drawn as one upright ellipse rather than projected point by point. Both values
      // are full diameters: at 40 pixels per unit and a squeeze of 0.5, a circle 2 units across
      // becomes 80 by 40 pixels.
      const float dx = f.world.Vector({sr.size.x, 0, 0}).magnitude() * c.scale;
      const float dz = f.world.Vector({0, 0, sr.size.y}).magnitude() * c.scale * camera.GroundSqueeze(centre);
      out.Circle({c.point.x - dx / 2, c.point.y - dz / 2, dx, dz}, sr.color);
      return;
    }
    case ShapePainter::Shape::Triangle:
      mCorners.push_back(f.world.Point({0, 0, h}));
      mCorners.push_back(f.world.Point({w, 0, -h}));
      mCorners.push_back(f.world.Point({-w, 0, -h}));
      break;
    case ShapePainter::Shape::Rounded:
    case ShapePainter::Shape::Capsule: {
      // Here w and h are half sizes while the roundness refers to the full shorter side, hence the
      // factor 2. A 4 by 2 shape gets a radius of 1 * 0.3 = 0.3 when rounded; as a capsule it gets
      // 1, making its short ends half circles.
      const float r = std::min(w, h) * (ShapePainter::Classify(sr.sprite) == ShapePainter::Shape::Capsule
                                            ? 1.0f
                                            : kFlatRoundness * 2);
      const Vector2 centres[4] = {{w - r, h - r}, {-(w - r), h - r}, {-(w - r), -(h - r)}, {w - r, -(h - r)}};
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= kArcSteps; ++i) {
          // Corner k covers the quarter from k * 90 to (k + 1) * 90 degrees, which matches the
          // order of the centres. Changing one order without the other would make the outline
          // cross itself.
          const float a = (float(k) + float(i) / kArcSteps) * kPi * 0.5f;
          mCorners.push_back(
              f.world.Point({centres[k].x + r * std::cos(a), 0, centres[k].y + r * std::sin(a)}));
        }
      break;
    }
    default:  // rectangles, and atlas sprites drawn as their area on the ground
      mCorners.push_back(f.world.Point({-w, 0, -h}));
      mCorners.push_back(f.world.Point({w, 0, -h}));
      mCorners.push_back(f.world.Point({w, 0, h}));
      mCorners.push_back(f.world.Point({-w, 0, h}));
      break;
  }
  camera.ProjectPolygon(mCorners.data(), static_cast<int>(mCorners.size()), pts);
  // A polygon needs three points; with fewer left after projection there is nothing to fill.
  if (pts.size() >= 3) out.Polygon(pts, sr.color);
}

void BattlefieldPainter::PaintSprite(const Placed& p, const Camera& camera, DrawList& out) {
  const auto& sr = *static_cast<const SpriteRenderer*>(p.item);
  const Camera::Projected c = camera.Project(p.position);
  if (!c.visible) return;
  // The sign of the scale is dropped, so a mirrored object keeps a positive size.
  const Vector2 size{sr.size.x * std::fabs(p.scale.x) * c.scale, sr.size.y * std::fabs(p.scale.y) * c.scale};
  mShapes.Upright(out, sr.sprite, sr.color, c.point, size, 0.3f);
}

float BattlefieldPainter::LabelFont(const Placed& p, const Camera::Projected& c, const Camera& camera) {
  const auto& label = *static_cast<const TextMesh*>(p.item);
  // Labels under one pixel are returned as they are, before the overlay's minimum applies, so the
  // callers' test for font < 1 still drops them.
  const float font = label.fontSize * std::fabs(p.scale.y) * c.scale;
  // The overlay's numbers stay readable however far away they stand.
  if (font >= 1 && label.sortingOrder >= kOverlayOrder) return std::max(font, kOverlayFont * camera.layoutScale());
  return font;
}

Vector2 BattlefieldPainter::LabelCentre(const Placed& p, const Camera::Projected& c, float font) {
  const auto& label = *static_cast<const TextMesh*>(p.item);
  const float natural = label.fontSize * std::fabs(p.scale.y) * c.scale;
  const float side = label.gameObject().localPosition().x;
  if (!(font > natural) || side == 0) return c.point;
  // Half of the width gained by the larger font, so the edge facing the bar stays about where it
  // was. Raising 5 characters from 8 to 14 pixels shifts the centre by 6 * 0.62 * 5 / 2 = 9.3
  // pixels.
  const float grow = (font - natural) * 0.62f * float(label.text.size()) * 0.5f;
  return {c.point.x + (side > 0 ? grow : -grow), c.point.y};
}

bool BattlefieldPainter::OverlayRect(const Upright& u, const Camera& camera, Rect& out) const {
  const Placed& p = u.kind == Kind::Sprite ? mSprites[u.index] : mLabels[u.index];
  const Camera::Projected c = camera.Project(p.position);
  if (!c.visible) return false;
  if (u.kind == Kind::Sprite) {
    const auto& sr = *static_cast<const SpriteRenderer*>(p.item);
    const Vector2 size{sr.size.x * std::fabs(p.scale.x) * c.scale, sr.size.y * std::fabs(p.scale.y) * c.scale};
    out = {c.point.x - size.x / 2, c.point.y - size.y / 2, size.x, size.y};
    return true;
  }
  const auto& label = *static_cast<const TextMesh*>(p.item);
  // These tests mirror those in PaintLabel, so a label that is not drawn keeps no badge away.
  // Change them together.
  if (label.text.empty() || label.color.a <= 0) return false;
  const float font = LabelFont(p, c, camera);
  if (font < 1) return false;
  const float w = font * 0.62f * float(label.text.size());  // about the ink of the text
  const Vector2 at = LabelCentre(p, c, font);
  out = {at.x - w / 2, at.y - font * 0.6f, w, font * 1.2f};
  return true;
}

void BattlefieldPainter::PaintLabel(const Placed& p, const Camera& camera, DrawList& out) {
  const auto& label = *static_cast<const TextMesh*>(p.item);
  if (label.text.empty() || label.color.a <= 0) return;
  const Camera::Projected c = camera.Project(p.position);
  if (!c.visible) return;
  const float font = LabelFont(p, c, camera);
  if (font < 1) return;
  // Wider than the estimate in OverlayRect, to leave the text room: 4 characters at font 10 get 38
  // pixels here against 24.8 there. The text is centred, so the spare width does not shift it.
  const float w = font * (0.7f * float(label.text.size()) + 1);
  mRun[0].text = label.text;
  mRun[0].color = label.color;
  const Vector2 at = LabelCentre(p, c, font);
  out.Text(mRun, {at.x - w / 2, at.y - font * 0.6f, w, font * 1.2f}, font, TextAlign::Center,
           TextVAlign::Middle, true);
}

}  // namespace sl::render
