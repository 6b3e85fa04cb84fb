#include "render/SoldierPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "board/BasicBlock.h"
#include "model/GameConst.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/SpriteRenderer.h"

namespace sl::render {

namespace {

struct Key {
  float t, v;
};

// A value along keyframes over one clip loop, eased between keys.
template <size_t N>
float Track(const Key (&keys)[N], float t) {
  // Keys must be in ascending time. Before the first key and after the last the end values hold,
  // so t never reads outside the array.
  if (t <= keys[0].t) return keys[0].v;
  for (size_t i = 1; i < N; ++i) {
    if (t <= keys[i].t) {
      const float span = keys[i].t - keys[i - 1].t;
      float u = span > 0 ? (t - keys[i - 1].t) / span : 1;
      // Smoothstep: the slope is zero at both keys, so motion settles at each one. A quarter of
      // the way, u = 0.25, becomes 0.0625 * 2.5 = 0.156.
      u = u * u * (3 - 2 * u);
      return keys[i - 1].v + (keys[i].v - keys[i - 1].v) * u;
    }
  }
  return keys[N - 1].v;
}

// Strength of a short effect around a window of the clip: 0 outside, 1 in its middle.
float Window(float t, float from, float to) {
  if (t <= from || t >= to) return 0;
  return std::sin((t - from) / (to - from) * kPi);
}

float Frac(float v) {
  // A NaN or infinite phase falls back to the start of the clip. Negative phases wrap upwards:
  // -0.25 gives 0.75.
  if (!std::isfinite(v)) return 0;
  return v - std::floor(v);
}

// Poses a second a clip is drawn in, and the steps of size per doubling at which
// a figure counts as the same picture: a front end keeps one bitmap per pose
// and size step and shows it for sizes less than a step away.
constexpr float kPosesPerSecond = 20;
constexpr int kMaxPoses = 32;
constexpr float kFacingStep = 360.0f / 32;  // degrees
constexpr float kSizeSteps = 24;
constexpr float kAimStep = 5;  // degrees

// FNV-1a over the bits of what makes a picture.
struct KeyHash {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  void Float(float v) { Int(std::isfinite(v) ? std::lround(v * 4096) : 0); }
  void Color4(Color c) { Float(c.r), Float(c.g), Float(c.b), Float(c.a); }
};

int SizeStep(float pixels) { return pixels > 0 ? int(std::lround(std::log2(pixels) * kSizeSteps)) : INT32_MIN; }

// The hit moments of the attack clips (clip time over length): the poses strike there.
constexpr float kSlashHit = 0.5f;
constexpr float kSmashHit = 0.5625f;

}  // namespace

Color SoldierPainter::SideColor(CampType camp) {
  switch (camp) {
    case CampType::Player: return kPlayerSide;
    case CampType::Enemy: return kEnemySide;
    default: return kNeutralSide;
  }
}

SoldierPainter::Pose SoldierPainter::PoseAt(int state, float phase) {
  const float t = Frac(phase);
  Pose p;
  switch (state) {
    case kRun: {
      const float s = std::sin(t * 2 * kPi);
      // The absolute value gives two bounces per loop, one for each leg's step.
      p.lift = 0.1f * std::fabs(s);
      p.legSwing = s;
      break;
    }
    case kSlash: {
      // Wind up behind the head, sweep down across the front at the hit, recover.
      static constexpr Key angle[] = {{0, 0}, {0.3f, -35}, {0.42f, -45}, {kSlashHit, 60}, {0.58f, 125}, {0.78f, 100},
                                      {1, 0}};
      p.weaponPosed = true;
      p.weaponAngle = Track(angle, t);
      p.trail = Window(t, 0.42f, 0.68f);
      // The arc covers at most 95 degrees behind the weapon and never starts before the wind-up's
      // -45. At the hit the angle is 60, so it starts at -35; at angle 10 it would start at -85
      // and is held at -45.
      p.trailFrom = std::max(-45.0f, p.weaponAngle - 95);
      p.lunge = 0.12f * Window(t, 0.4f, 0.7f);
      break;
    }
    case kThrust: {
      // Draw back, then lunge forward with the weapon levelled.
      static constexpr Key angle[] = {{0, 20}, {0.3f, 80}, {0.4f, 90}, {0.85f, 90}, {1, 20}};
      static constexpr Key lunge[] = {{0, 0}, {0.35f, -0.15f}, {kSlashHit, 0.5f}, {0.65f, 0.35f}, {1, 0}};
      p.weaponPosed = true;
      p.weaponAngle = Track(angle, t);
      p.lunge = Track(lunge, t);
      p.streaks = Window(t, 0.44f, 0.64f);
      break;
    }
    case kSmash: {
      // Raise overhead with a hop, slam down at the hit, squash, shock ring on the ground.
      static constexpr Key angle[] = {{0, 0}, {0.35f, -150}, {0.5f, -165}, {kSmashHit, 95}, {0.72f, 95}, {1, 0}};
      static constexpr Key lift[] = {{0, 0}, {0.4f, 0.18f}, {0.5f, 0.22f}, {kSmashHit, -0.03f}, {0.68f, 0}, {1, 0}};
      static constexpr Key squash[] = {{0, 1}, {0.5f, 1.04f}, {kSmashHit, 0.86f}, {0.7f, 0.92f}, {0.85f, 1}, {1, 1}};
      p.weaponPosed = true;
      p.weaponAngle = Track(angle, t);
      p.lift = Track(lift, t);
      p.squashY = Track(squash, t);
      // Widens the body as it flattens: a squashY of 0.86 at the hit gives 1 + 0.14 * 0.8 = 1.112.
      p.squashX = 1 + (1 - p.squashY) * 0.8f;
      // Runs from 0 at the hit to 1 at 0.9 of the clip. Outside that span shock keeps its default
      // of -1, which Paint reads as no ring.
      if (t >= kSmashHit && t < 0.9f) p.shock = (t - kSmashHit) / (0.9f - kSmashHit);
      break;
    }
    default:  // standing: breathing
      p.squashY = 1 + 0.02f * std::sin(t * 2 * kPi);
      break;
  }
  return p;
}

void SoldierPainter::PaintSideDisc(CampType camp, Vector3 feet, float size, const Camera& camera, DrawList& out) {
  const Camera::Projected c = camera.Project(feet);
  if (!c.visible) return;
  const float w = size * 1.3f * c.scale;
  // Flattens the circle to the ellipse it makes when lying on the ground at that spot.
  const float h = w * camera.GroundSqueeze(feet);
  out.Circle({c.point.x - w / 2, c.point.y - h / 2, w, h}, WithAlpha(SideColor(camp), 0.75f));
}

bool SoldierPainter::Paint(const SoldierView& s, const Camera& camera, ShapePainter& shapes, DrawList& out,
                           BadgeSpot* badge) {
  if (s.partCount <= 0 && s.level <= 0) return false;
  const int state = s.animator ? s.animator->GetInteger("state") : kStand;
  // The clip in a fixed number of poses, the hit's flash in a few shades: each a picture that recurs.
  const AnimationClip* clip = s.animator ? s.animator->currentClip() : nullptr;
  const int poses = clip && std::isfinite(clip->length)
                        ? std::clamp(int(std::lround(clip->length * kPosesPerSecond)), 4, kMaxPoses)
                        : kMaxPoses;
  const int frame =
      std::clamp(int(Frac(s.animator ? s.animator->normalizedTime() : 0) * float(poses)), 0, poses - 1);
  const float flash = std::ceil(std::clamp(s.flash, 0.0f, 1.0f) * 4) / 4;
  Pose pose = PoseAt(state == 0 ? kStand : state, float(frame) / float(poses));
  // A soldier standing upright faces one of a few headings: a turn of a few degrees barely shows.
  Quaternion rotation = s.rotation;
  int heading = INT32_MIN;
  if ((s.rotation * Vector3::up()).y > 0.999f) {
    const Vector3 f = s.rotation * Vector3::forward();
    heading = int(std::lround(std::atan2(f.x, f.z) * kRad2Deg / kFacingStep));
    rotation = Quaternion::AngleAxis(float(heading) * kFacingStep, Vector3::up());
  }

  const Vector3 fwd = rotation * Vector3::forward();
  const Camera::Projected base = camera.Project(s.position + fwd * pose.lunge);
  if (!base.visible) return false;
  const float ppu = base.scale;
  const float ls = camera.layoutScale();
  // A point of the model's space on screen, posed.
  auto toScreen = [&](Vector3 local) {
    const Vector3 posed{local.x * pose.squashX * s.modelScale.x, (local.y * pose.squashY + pose.lift) * s.modelScale.y,
                        local.z * s.modelScale.z};
    const Vector3 w = rotation * posed;
    return base.point + Vector2{w.x * ppu, -w.y * ppu};
  };

  // The body is the biggest part of the lowest layer; the weapon is the part held farthest out.
  int body = -1, weapon = -1;
  float bodyArea = 0, reach = 0.2f;
  int lowest = INT32_MAX;
  for (int i = 0; i < s.partCount; ++i) lowest = std::min(lowest, s.parts[i].sprite->sortingOrder);
  for (int i = 0; i < s.partCount; ++i) {
    const SoldierPart& part = s.parts[i];
    const float area = part.sprite->size.x * part.sprite->size.y;
    if (part.sprite->sortingOrder == lowest && area > bodyArea) bodyArea = area, body = i;
  }
  for (int i = 0; i < s.partCount; ++i)
    if (i != body && std::fabs(s.parts[i].local.x) > reach) reach = std::fabs(s.parts[i].local.x), weapon = i;

  // Which way on screen the weapon works: the facing if it turns sideways, else the hand's side.
  float side = 1;
  if (std::fabs(fwd.x) > 0.35f) {
    side = fwd.x > 0 ? 1.0f : -1.0f;
  } else if (weapon >= 0) {
    const Vector3 w = rotation * s.parts[weapon].local;
    side = w.x >= 0 ? 1.0f : -1.0f;
  }

  // A thrust aims its weapon at where the soldier faces on screen: up the field, a little to the side.
  if (state == kThrust && pose.weaponPosed) {
    const Vector2 ahead = camera.Project(s.position + fwd * (pose.lunge + 1)).point - base.point;
    const float aim = std::clamp(std::atan2(side * ahead.x, -ahead.y) * kRad2Deg, 55.0f, 110.0f);
    pose.weaponAngle *= std::round(aim / kAimStep) * kAimStep / 90;
  }

  // Smash: the ring on the ground where the blow lands.
  if (pose.shock >= 0) {
    const Vector3 at = s.position + fwd * 0.5f + Vector3{side * 0.5f * s.modelScale.x, 0, 0};
    const Camera::Projected c = camera.Project(at);
    const float w = (0.5f + 1.3f * pose.shock) * 2 * s.modelScale.x * c.scale;
    const float h = w * camera.GroundSqueeze(at);
    out.Circle({c.point.x - w / 2, c.point.y - h / 2, w, h}, Color{1, 1, 1, 0.6f * (1 - pose.shock)});
  }

  // The figure as one picture: what it is made of, its pose and its size step.
  KeyHash key;
  key.Int(1);
  key.Int(int(s.camp)), key.Int(s.level), key.Int(state), key.Int(poses), key.Int(frame), key.Float(flash);
  key.Int(SizeStep(ppu)), key.Float(pose.weaponAngle);
  key.Int(heading);
  if (heading == INT32_MIN)
    for (float q : {s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w}) key.Float(q);
  key.Float(s.modelScale.x), key.Float(s.modelScale.y), key.Float(s.modelScale.z);
  for (int i = 0; i < s.partCount; ++i) {
    const SoldierPart& part = s.parts[i];
    key.Bytes(part.sprite->sprite.data(), part.sprite->sprite.size());
    key.Color4(part.sprite->color);
    key.Float(part.sprite->size.x), key.Float(part.sprite->size.y), key.Int(part.sprite->sortingOrder);
    key.Float(part.local.x), key.Float(part.local.y), key.Float(part.local.z);
    key.Float(part.scale.x), key.Float(part.scale.y);
  }
  const size_t group = out.BeginGroup(key.h);

  // Legs under the body, swinging while running.
  if (body >= 0) {
    const SoldierPart& b = s.parts[body];
    const float bottom = b.local.y - b.sprite->size.y * b.scale.y * 0.5f;
    if (bottom > 0.02f) {
      const Color legColor = Scaled(b.sprite->color, 0.55f);
      const float legH = bottom + 0.22f;
      const float legW = std::max(0.12f, b.sprite->size.x * b.scale.x * 0.22f);
      for (int i = 0; i < 2; ++i) {
        const float swing = i == 0 ? pose.legSwing : -pose.legSwing;
        const float raise = 0.12f * std::max(0.0f, swing);
        const float x = (i == 0 ? -1 : 1) * b.sprite->size.x * b.scale.x * 0.22f + 0.08f * swing * fwd.x;
        const Vector2 c = toScreen({x, legH * 0.5f + raise, 0});
        shapes.Upright(out, "capsule", legColor, c, {legW * s.modelScale.x * ppu, legH * s.modelScale.y * ppu});
      }
    }
  }

  // Parts in their layers.
  int order[16];
  const int n = std::min(s.partCount, 16);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order, order + n, [&](int a, int b) {
    const int oa = s.parts[a].sprite->sortingOrder, ob = s.parts[b].sprite->sortingOrder;
    return oa != ob ? oa < ob : a < b;
  });
  float top = 0;
  Vector2 tip{};
  for (int k = 0; k < n; ++k) {
    const SoldierPart& part = s.parts[order[k]];
    const SpriteRenderer& sr = *part.sprite;
    const float w = sr.size.x * part.scale.x, h = sr.size.y * part.scale.y;
    top = std::max(top, part.local.y + h * 0.5f);
    if (order[k] == weapon && pose.weaponPosed) {
      // Turned about the grip, a little below the part's middle.
      const Vector2 grip = toScreen({part.local.x, part.local.y - 0.3f * h, part.local.z});
      const float a = pose.weaponAngle * kDeg2Rad;
      const Vector2 dir{side * std::sin(a), -std::cos(a)};
      const float len = h * s.modelScale.y * ppu, thick = w * s.modelScale.x * ppu;
      const Vector2 centre = grip + dir * (0.3f * len);
      tip = grip + dir * (0.8f * len);
      switch (ShapePainter::Classify(sr.sprite)) {
        case ShapePainter::Shape::Triangle: {
          const Vector2 across{-dir.y * thick * 0.5f, dir.x * thick * 0.5f};
          auto& pts = shapes.points();
          pts.clear();
          pts.push_back(centre + dir * (len * 0.5f));
          pts.push_back(centre - dir * (len * 0.5f) + across);
          pts.push_back(centre - dir * (len * 0.5f) - across);
          out.Polygon(pts, sr.color);
          break;
        }
        case ShapePainter::Shape::Circle: shapes.Upright(out, sr.sprite, sr.color, centre, {thick, len}); break;
        default: shapes.RotatedRect(out, centre, {thick, len}, side * a, sr.color); break;
      }
      continue;
    }
    const Color color = flash > 0 ? Mix(sr.color, Color{1, 1, 1, sr.color.a}, 0.75f * flash) : sr.color;
    shapes.Upright(out, sr.sprite, color, toScreen(part.local),
                   {w * pose.squashX * s.modelScale.x * ppu, h * pose.squashY * s.modelScale.y * ppu}, 0.3f);
  }

  // Slash: the arc the weapon's tip has just swept.
  if (pose.trail > 0 && weapon >= 0) {
    const SoldierPart& part = s.parts[weapon];
    const float h = part.sprite->size.y * part.scale.y;
    const Vector2 grip = toScreen({part.local.x, part.local.y - 0.3f * h, part.local.z});
    const float len = 0.85f * h * s.modelScale.y * ppu;
    constexpr int kSteps = 6;
    Vector2 prev{};
    for (int i = 0; i <= kSteps; ++i) {
      const float a = (pose.trailFrom + (pose.weaponAngle - pose.trailFrom) * float(i) / kSteps) * kDeg2Rad;
      const Vector2 p = grip + Vector2{side * std::sin(a), -std::cos(a)} * len;
      if (i > 0)
        out.Line(prev, p, std::max(2.0f, 0.14f * ppu) * (0.4f + 0.6f * float(i) / kSteps),
                 Color{1, 1, 1, 0.9f * pose.trail * float(i) / kSteps});
      prev = p;
    }
  }
  // Thrust: speed lines trailing the weapon's point.
  if (pose.streaks > 0 && weapon >= 0) {
    for (int i = -1; i <= 1; ++i) {
      const Vector2 from = tip + Vector2{-side * 0.7f * ppu, float(i) * 0.14f * ppu};
      const Vector2 to = tip + Vector2{-side * 0.15f * ppu, float(i) * 0.14f * ppu};
      out.Line(from, to, std::max(1.0f, 0.05f * ppu), Color{1, 1, 1, 0.75f * pose.streaks});
    }
  }

  out.EndGroup(group);

  // The badge's spot above the head; the battlefield draws it over everything standing.
  if (badge && s.level > 0) {
    const Vector2 head = toScreen({0, top, 0});
    badge->anchor = {head.x, head.y - 0.25f * ppu};
    // Never so small that the level cannot be read (the number is kBadgeFont of the badge).
    badge->size = std::clamp(0.55f * ppu, kReadableTextHeight / kBadgeFont * ls, 40 * ls);
    badge->depth = base.depth;
    badge->camp = s.camp;
    badge->level = s.level;
  }
  return true;
}

Vector2 SoldierPainter::BadgeSize(const BadgeSpot& spot) {
  const size_t chars = std::max<size_t>(1, BasicBlock::NumberText(spot.level).size());
  const float h = spot.size;
  // Never narrower than high, so a short number gets a round badge. At height 40, one character
  // needs 38.4 and gets 40; three need 55.2 + 20 = 75.2.
  return {std::max(h, 0.46f * h * float(chars) + 0.5f * h), h};
}

void SoldierPainter::PaintBadge(const BadgeSpot& spot, Vector2 centre, DrawList& out) {
  const Vector2 size = BadgeSize(spot);
  const float ring = std::max(2.0f, 0.12f * size.y);
  KeyHash key;
  key.Int(2);
  key.Int(int(spot.camp)), key.Int(spot.level), key.Int(SizeStep(size.y)), key.Float(size.x / size.y);
  const size_t group = out.BeginGroup(key.h);
  out.RoundedRect({centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y}, size.y / 2, SideColor(spot.camp));
  const Rect face{centre.x - size.x / 2 + ring, centre.y - size.y / 2 + ring, size.x - 2 * ring, size.y - 2 * ring};
  const GameConst* gc = mBalance;
  out.RoundedRect(face, face.height / 2, gc ? gc->GetColor(spot.level) : Color::white());
  mLabel[0].text = BasicBlock::NumberText(spot.level);
  mLabel[0].color = kBadgeText;
  out.Text(mLabel, face, size.y * kBadgeFont, TextAlign::Center, TextVAlign::Middle);
  out.EndGroup(group);
}

}  // namespace sl::render
