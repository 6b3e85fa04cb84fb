// The sky above a map, on the map's root object: the battlefield's painter
// fills the sky over the horizon with it, so each map keeps its card's
// weather (a desert's orange afternoon, a ski slope's clear blue). The land
// around the map is its ground's colour darkened unless the map names its own
// (snow would turn grey).
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class MapSky : public Component {
 public:
  Color top{0.45f, 0.72f, 0.95f, 1};
  Color horizon{0.80f, 0.92f, 0.99f, 1};
  Color land{0, 0, 0, 0};  // transparent: from the ground
};

}  // namespace sl
