// Follows the reward icons frame by frame, as a player sees them: where each
// icon was first and last seen on the surface, and every frame in which one
// covered the text that says how much was paid.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Math.h"
#include "platform/RectTransform.h"

namespace sl::test {

inline bool Overlap(Rect a, Rect b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct FlightTrace {
  std::vector<std::optional<Vector2>> first, last;  // icon centres, by icon
  int seen = 0;                                     // icons seen at all
  int framesOverAmount = 0;
};

// Steps `frames` frames with `step`, watching `icons` against `amount` (a surface rectangle).
template <class StepFn>
FlightTrace TraceFlight(const std::vector<Image*>& icons, Rect amount, int frames, StepFn step) {
  FlightTrace t;
  t.first.resize(icons.size());
  t.last.resize(icons.size());
  for (int f = 0; f < frames; ++f) {
    step();
    bool over = false;
    for (size_t i = 0; i < icons.size(); ++i) {
      const Image& icon = *icons[i];
      if (!icon.enabled() || !icon.gameObject().activeInHierarchy() || icon.drawColor().a <= 0) continue;
      const RectTransform& rt = *icon.rectTransform();
      if (!t.first[i]) t.first[i] = rt.WorldCenter();
      t.last[i] = rt.WorldCenter();
      over = over || Overlap(rt.WorldRect(), amount);
    }
    t.framesOverAmount += over;
  }
  for (const auto& f : t.first) t.seen += f.has_value();
  return t;
}

// Every icon flew, none over the amount, each from inside `picture` to inside
// `counter`; with no counter (hearts) each rises above its picture instead.
inline void ExpectFlight(const FlightTrace& t, size_t icons, Rect picture, std::optional<Rect> counter) {
  EXPECT_EQ(t.seen, static_cast<int>(icons));
  EXPECT_EQ(t.framesOverAmount, 0);
  for (size_t i = 0; i < icons; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(t.first[i] && t.last[i]);
    EXPECT_TRUE(picture.Contains(*t.first[i]));
    if (counter)
      EXPECT_TRUE(counter->Contains(*t.last[i]));
    else
      EXPECT_GT(t.last[i]->y, picture.y + picture.height) << "the heart rises above its picture";
  }
}

}  // namespace sl::test
