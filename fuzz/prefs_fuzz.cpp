// Fuzzes the preference store file as the game meets it: the file is read,
// then applied as a game start, a prize, the shop and the sign-in calendar
// apply it. Whatever the file holds, every value read lies in the range the
// game writes and no formula leaves its caps (the sanitizers catch a wrap).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "core/GameEvent.h"
#include "fuzz/FuzzSupport.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "model/SignState.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/PreferenceStore.h"

namespace {


// A folder of this process for the store file (the data folder too, so
// nothing reaches the user's own).
const std::string& Folder() {
  static const std::string folder = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "swipelegion-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(dir.data()) != nullptr);
    sl::DataFolder::SetPath(dir);
    return dir;
  }();
  return folder;
}

bool InRange(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sl;
  GameConst& gc = fuzz::Balance();
  const std::string path = Folder() + "/preferences.json";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
  }
  // Read from the file; then played on a copy in memory, so the setters'
  // flushes write nothing.
  PreferenceStore store;
  {
    PreferenceStore file(path);
    // No JSON text holds a raw NUL: a text cut short by one is no whole file.
    if (std::string_view(reinterpret_cast<const char*>(data), size).find('\0') != std::string_view::npos)
      FUZZ_CHECK(file.recoveredFromCorruption() && file.entries().empty());
    for (const auto& [key, value] : file.entries()) {
      if (auto* i = std::get_if<int32_t>(&value)) store.SetInt(key, *i);
      else if (auto* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
      else store.SetString(key, std::get<std::string>(value));
    }
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path + ".corrupt", ec);

  PlayerPrefs::Bind(&store);
  GameEvent::ClearAllForTesting();
  Model::ResetForTesting();
  DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
  Model::Instance().Initialize();
  GameModel& game = Model::Instance().Game();

  const int level = game.PlayerLevel(), count = game.PlayCount();
  FUZZ_CHECK(InRange(level, 1, GameModel::kMaxProgress) && InRange(count, 0, GameModel::kMaxProgress));
  FUZZ_CHECK(InRange(game.PlayerTrophy(), 0, GameModel::kMaxProgress));
  FUZZ_CHECK(InRange(game.PlayerCoin(), 0, GameModel::kMaxProgress));
  FUZZ_CHECK(InRange(game.MapIndex(), 0, GameModel::kMapCount - 1));
  FUZZ_CHECK(InRange(game.DailySignCount(), 0, GameModel::kSignDays));
  FUZZ_CHECK(InRange(game.LastSignTicks(), 0, GameModel::kMaxTicks));
  const int locked = game.LockMapIndex();
  FUZZ_CHECK(locked == -1 || InRange(locked, 1, GameModel::kMapCount - 1));

  // A game start: base hit points, countdown and spawn chance, every round.
  FUZZ_CHECK(InRange(gc.GetPlayerHp(level), 1, gc.PlayerMaxHp));
  FUZZ_CHECK(InRange(gc.GetEnemyHp(count, level), 1, std::max(gc.PlayerMaxHp, gc.EnemyMinHp + 200)));
  FUZZ_CHECK(InRange(gc.GetPlayerRoundTime(level), gc.MinRoundTime, gc.MaxRoundTime));
  for (int round : {1, 2, 50, 1 << 30}) FUZZ_CHECK(InRange(gc.GetEnemySpawnProbility(count, round), 30, 100));
  game.SetPlayCount(count + 1);
  FUZZ_CHECK(game.PlayCount() >= count);

  // Prizes, the shop's two levels: totals never drop.
  const int trophies = game.PlayerTrophy(), coins = game.PlayerCoin();
  game.SetPlayerTrophy(trophies + gc.GetPrizeTrophyCount(true));
  game.SetPlayerCoin(coins + gc.GetPrizeCoinCount(false));
  game.SetPlayerLevel(game.PlayerLevel() + 2);
  FUZZ_CHECK(game.PlayerTrophy() >= trophies && game.PlayerCoin() >= coins && game.PlayerLevel() >= level);
  FUZZ_CHECK(InRange(gc.GetPlayerRoundTime(game.PlayerLevel()), gc.MinRoundTime, gc.MaxRoundTime));

  // The calendar: start-up check, the cells, and a sign-in where one is offered.
  game.CheckDailySign();
  for (int day = 0; day < GameModel::kSignDays; ++day) {
    const SignState state = game.GetSignState(day);
    FUZZ_CHECK(state == SignState::SignEnable || state == SignState::SignDisable || state == SignState::SignFinish);
    if (state == SignState::SignEnable) {
      game.DailySign(day);
      break;
    }
  }
  FUZZ_CHECK(InRange(game.DailySignCount(), 0, GameModel::kSignDays));
  FUZZ_CHECK(InRange(game.LastSignTicks(), 0, GameModel::kMaxTicks));
  FUZZ_CHECK(InRange(game.MapIndex(), 0, GameModel::kMapCount - 1));

  DeviceClock::Unpin();
  PlayerPrefs::Bind(nullptr);
  return 0;
}
