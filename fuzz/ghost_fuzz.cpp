// Fuzzes the ghost record file reader: any input must be refused with a
// reason or read into a record that writes and reads back unchanged; the
// replay cursors of whatever was read must stay in bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "battle/FakePlayerFile.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sl;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FakePlayer record;
  std::string error;
  if (!FakePlayerFile::Decode(bytes, record, error)) {
    Check(!error.empty() && record.SpawnRecord.empty());
    return 0;
  }
  const std::string again = FakePlayerFile::Encode(record);
  FakePlayer back;
  Check(FakePlayerFile::Decode(again, back, error));
  Check(FakePlayerFile::ToJson(back) == FakePlayerFile::ToJson(record));
  Check(FakePlayerFile::Encode(back) == again);

  // Replay whatever was read, as a ghost game would, with the cursors as the file left them.
  for (const auto& game : record.SpawnRecord) {
    for (int r = 0; r < 3; ++r) {
      auto round = game->GetRoundSpawnData();
      if (!round) break;
      for (int s = 0; s < 4; ++s) {
        const int32_t time = round->SpawnTime();
        const SpawnData* spawn = round->GetSpawnData();
        Check(time == 0 || spawn != nullptr);
      }
    }
  }
  for (size_t i = 0; i < 3; ++i) record.GetSpawnSeris();
  return 0;
}
