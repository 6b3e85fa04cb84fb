// Fuzzes the script reader: any text is read up to its end or its quit
// line, or refused with "line N: reason" in one short line; whatever a line
// reads as stays inside what a session can run.
#include <cstdint>
#include <string>

#include "app/ScriptRunner.h"
#include "fuzz/FuzzSupport.h"
#include "platform/DeviceClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sl;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!ScriptRunner::Check(text, error)) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    FUZZ_CHECK(error.size() < 200 && error.find('\n') == std::string::npos);
  } else {
    FUZZ_CHECK(error.empty());
  }
  // Each line on its own, as the runner reads it.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ScriptCommand command;
    std::string reason;
    if (ScriptRunner::ParseLine(text.substr(start, end - start), command, reason)) {
      FUZZ_CHECK(reason.empty());
      using Kind = ScriptCommand::Kind;
      if (command.kind == Kind::Wait) FUZZ_CHECK(command.frames >= 0 && command.frames <= 86400 * 60 + 1);
      if (command.kind == Kind::Drag) {
        FUZZ_CHECK(!command.points.empty());
        for (const Vector2& p : command.points) FUZZ_CHECK(p.x >= 0 && p.x <= 720 && p.y >= 0 && p.y <= 1280);
      }
      if (command.kind == Kind::Clock)
        FUZZ_CHECK(command.ticks >= DeviceClock::FromCivil(1, 1, 1) &&
              command.ticks < DeviceClock::FromCivil(9999, 12, 31) + DeviceClock::kTicksPerDay);
    } else {
      FUZZ_CHECK(!reason.empty() && reason.size() < 200 && reason.find('\n') == std::string::npos);
    }
    start = end + 1;
  }
  return 0;
}
