// What a day cell of the seven-day sign-in calendar shows: it can be signed
// now, it is not available now, or it was already signed this week.
#pragma once

#include <cstdint>

namespace sl {

enum class SignState : int32_t { SignEnable = 0, SignDisable = 1, SignFinish = 2 };

}  // namespace sl
