/*
 * Flies a set of icons from a point to a counter, or upward with a fade when there is no counter.
 * Fly records where each icon rests and starts one tween whose value is the elapsed seconds. Pose
 * works out each icon's place, size and alpha from that time, and Stop puts the icons back and
 * hides them. All of them depend on the recorded starts, which must be taken while the icons are
 * at rest.
 */
#include "ui/IconFlight.h"

#include <cmath>
#include <iterator>

#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Tween.h"

namespace sl {
namespace {

// Where each icon pops out to around the source, in layout units: up and
// to the left only, away from the amount printed beside or under a prize.
constexpr Vector2 kScatter[] = {{-10, 40}, {-45, 25}, {-25, 62}, {-62, 48}, {-4, 74}, {-44, 84}};
// How far the way bows to its left, as a share of its length.
constexpr float kBow = 0.2f;
// A counter grows by this share when an icon lands in it.
constexpr float kBumpScale = 0.2f;
constexpr float kBumpTime = 0.18f;

Vector2 Bezier(Vector2 a, Vector2 c, Vector2 b, float t) {
  const float u = 1 - t;
  return a * (u * u) + c * (2 * u * t) + b * (t * t);
}

}  // namespace

float IconFlight::TotalTime() const {
  // An empty list counts as one icon, since n - 1 on an unsigned zero would wrap. Six icons take 5
  // * kStagger + kFlightTime.
  const size_t n = Icons.empty() ? 1 : Icons.size();
  return kStagger * static_cast<float>(n - 1) + kFlightTime;
}

void IconFlight::Fly(Vector2 from, GameObject* counter) {
  // Has to precede the measuring: an icon caught in mid-flight would have that spot recorded as
  // its resting place.
  Stop();
  mStarts.clear();
  for (Image* icon : Icons) {
    RectTransform& rt = RectTransform::Of(icon->gameObject());
    mStarts.push_back({rt.anchoredPosition(), rt.WorldCenter(), rt.WorldSpace().scale});
  }
  if (mStarts.empty()) return;
  mFrom = from;
  mCounter = counter;
  if (RectTransform* target = counter ? counter->GetComponent<RectTransform>() : nullptr)
    mTo = target->WorldCenter();
  else
    mTo = from + Vector2{0, kRise * mStarts.front().scale.y};
  mLanded = 0;
  mFlying = true;
  const float total = TotalTime();
  Tween::To([this](float t) { Pose(t); }, 0, total, total)
      .SetEase(Ease::Linear)
      .SetTarget(*this)
      .OnComplete([this] { Stop(); });
}

void IconFlight::Stop() {
  Tween::Kill(*this);
  Restore();
  mFlying = false;
}

void IconFlight::Pose(float t) {
  const bool toCounter = static_cast<bool>(mCounter);
  int landed = 0;
  for (size_t i = 0; i < mStarts.size() && i < Icons.size(); ++i) {
    // Each icon runs on its own clock, kStagger behind the one before; below zero it is still
    // waiting, hidden.
    const float ti = t - kStagger * static_cast<float>(i);
    if (ti < 0) continue;
    if (ti >= kFlightTime) {
      ++landed;
      Icons[i]->SetEnabled(false);
      continue;
    }
    const Start& s = mStarts[i];
    const Vector2 scatter = kScatter[i % std::size(kScatter)];
    const Vector2 out = mFrom + Vector2{scatter.x * s.scale.x, scatter.y * s.scale.y};
    const float u = ti / kFlightTime;
    if (u < kPopShare) {
      const float k = Tween::Evaluate(Ease::OutQuad, u / kPopShare);
      Place(i, mFrom + (out - mFrom) * k, 0.5f + 0.5f * k, 1);
      continue;
    }
    if (u >= 1 - kLandShare) {
      // The size shrinks from 0.65, where the curved way ends, to 0.2.
      const float k = (u - (1 - kLandShare)) / kLandShare;
      if (toCounter)
        Place(i, mTo, 0.65f - 0.45f * k, 1);
      else
        Icons[i]->SetEnabled(false);  // already faded out on its way up
      continue;
    }
    const float p = Tween::Evaluate(Ease::InQuad, (u - kPopShare) / (1 - kPopShare - kLandShare));
    const Vector2 way = mTo - out;
    // For a way of (100, 0) the bow is (0, 20), and the curve passes 10 above the middle of the
    // straight line.
    const Vector2 bow = Vector2{-way.y, way.x} * kBow;
    const Vector2 at = Bezier(out, out + way * 0.5f + bow, mTo, p);
    Place(i, at, 1 - 0.35f * p, toCounter ? 1 : 1 - p);
  }
  // mLanded remembers the landings already shown, so an icon bumps the counter once although Pose
  // recounts at every step.
  for (; mLanded < landed; ++mLanded)
    if (toCounter) Bump();
}

void IconFlight::Place(size_t i, Vector2 at, float size, float alpha) {
  Image& icon = *Icons[i];
  const Start& s = mStarts[i];
  RectTransform& rt = RectTransform::Of(icon.gameObject());
  // The offset is divided back into layout units: at scale 2, a shift of 40 moves the anchored
  // position by 20.
  const Vector2 d = at - s.center;
  rt.SetAnchoredPosition(s.anchored + Vector2{d.x / s.scale.x, d.y / s.scale.y});
  icon.gameObject().SetLocalScale({size, size, 1});
  Color c = icon.color();
  c.a = alpha;
  icon.SetColor(c);
  icon.SetEnabled(true);
}

void IconFlight::Bump() {
  GameObject* counter = mCounter.get();
  if (!counter) return;
  // Two growths at once would fight over the scale. The tween belongs to the counter, so Stop does
  // not cut the last one short.
  Tween::Kill(*counter);
  Tween::To([counter](float v) {
    const float s = 1 + kBumpScale * std::sin(v * kPi);
    counter->SetLocalScale({s, s, 1});
  }, 0, 1, kBumpTime).SetEase(Ease::Linear).SetTarget(*counter);
}

void IconFlight::Restore() {
  for (size_t i = 0; i < mStarts.size() && i < Icons.size(); ++i) {
    Image& icon = *Icons[i];
    RectTransform::Of(icon.gameObject()).SetAnchoredPosition(mStarts[i].anchored);
    icon.gameObject().SetLocalScale({1, 1, 1});
    Color c = icon.color();
    c.a = 1;
    icon.SetColor(c);
  }
  for (Image* icon : Icons) icon->SetEnabled(false);
}

}  // namespace sl
