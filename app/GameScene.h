// Builds the game scene: the scene singletons, the entry component and the
// screens, with their inspector values read from the scene data under
// assets/scene/. Declarative wiring only; behaviour lives in the components.
#pragma once

#include <string>

namespace sl {

class Scene;

// Fills `scene` with the game's objects; false with a reason when the scene
// data cannot be read.
bool BuildGameScene(Scene& scene, std::string& error);

}  // namespace sl
