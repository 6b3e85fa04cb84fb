// Fuzzes the ghost record file reader: any input must be refused with a
// reason or read into a record that writes and reads back unchanged. What
// was read is then replayed as ghost games replay it (the game picked, its
// rounds handed out by the cursors, each spawn's level through the soldier
// formulas), with the cursors as the file left them.
#include <cstdint>
#include <string>
#include <string_view>

#include "battle/FakePlayerFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

// One ghost game of `rounds` rounds of a `countdown` s countdown: every
// second, spawns due at that countdown value come out, as the battle
// manager takes them.
void Replay(sl::SpawnSeris& game, int rounds, int countdown, sl::GameConst& balance) {
  using namespace sl;
  for (int r = 0; r < rounds; ++r) {
    auto round = game.GetRoundSpawnData();
    if (!round) return;
    FUZZ_CHECK(round->Index == 0);
    for (int timer = countdown; timer > 0; --timer) {
      const int32_t time = round->SpawnTime();
      FUZZ_CHECK(time >= 0 && time <= GameConst::kMaxRoundTimeLimit);
      if (time == 0 || time < timer) continue;
      for (int i = 0; i < balance.MaxEnemySpawnPerSecond; ++i) {
        const SpawnData* spawn = round->GetSpawnData();
        if (!spawn) continue;
        FUZZ_CHECK(spawn->SpawnLevel >= 1 && spawn->SpawnLevel <= GameConst::kMaxLevel);
        const CharactorAttribute a = balance.GetCharAttrbute(spawn->SpawnLevel);
        FUZZ_CHECK(a.Hp >= 1 && a.Hp <= balance.CharMaxHp && a.Attack >= 1 && a.Attack <= balance.CharMaxAttack);
      }
    }
    FUZZ_CHECK(round->Index >= 0 && static_cast<size_t>(round->Index) <= round->SpawnDataList.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sl;
  GameConst& balance = fuzz::Balance();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FakePlayer record;
  std::string error;
  if (!FakePlayerFile::Decode(bytes, record, error)) {
    FUZZ_CHECK(!error.empty() && record.SpawnRecord.empty());
    return 0;
  }
  FUZZ_CHECK(record.SpawnRecord.size() <= FakePlayer::kMaxGames);
  const std::string again = FakePlayerFile::Encode(record);
  FakePlayer back;
  FUZZ_CHECK(FakePlayerFile::Decode(again, back, error));
  FUZZ_CHECK(FakePlayerFile::ToJson(back) == FakePlayerFile::ToJson(record));
  FUZZ_CHECK(FakePlayerFile::Encode(back) == again);

  // Each game from where its cursor stands, then ghost games as picked.
  for (const auto& game : record.SpawnRecord) Replay(*game, 3, balance.MaxRoundTime, balance);
  const size_t games = record.SpawnRecord.size();
  for (size_t i = 0; i < 3; ++i) {
    auto picked = record.GetSpawnSeris();
    FUZZ_CHECK((picked != nullptr) == (games > 0));
    if (!picked) break;
    FUZZ_CHECK(picked->RoundIndex == 0);
    Replay(*picked, 12, balance.MinRoundTime, balance);
  }
  FUZZ_CHECK(record.SpawnRecord.size() <= games);
  return 0;
}
