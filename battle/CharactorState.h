// What a soldier is doing: the states its brain moves between and that its
// animator shows.
#pragma once

#include <cstdint>

namespace sl {

enum class CharactorState : int32_t {
  None = 0,     // just initialised, not yet placed in a state
  Idle = 1,     // standing: before the fight, or not thinking
  Run = 2,      // running toward its target or the opposing base
  Fight = 3,    // in range of its target, facing it, attacking
  Victory = 4,  // declared; nothing enters it
};

}  // namespace sl
