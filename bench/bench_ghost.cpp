// The ghost record file at its largest: twenty games of ten rounds of
// twenty spawns, encoded, decoded, saved and loaded; and recording a spawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "battle/FakePlayerFile.h"
#include "platform/Debug.h"

namespace sl {
namespace {

FakePlayer FullRecord() {
  FakePlayer record;
  for (int g = 0; g < 20; ++g) {
    auto game = std::make_shared<SpawnSeris>();
    for (int r = 0; r < 10; ++r) {
      auto round = std::make_shared<RoundSpawnData>();
      for (int s = 0; s < 20; ++s) round->AddSpawnData({20 - s, 1 + (g + r + s) % 11});
      game->AddSpawnData(round);
    }
    record.AddSpawnSeris(game);
  }
  return record;
}

// A scratch folder for the file benchmarks, removed at exit.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "swipelegion-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return tmpl;
  }();
  return folder;
}

void BM_GhostEncodeFullRecord(benchmark::State& state) {
  const FakePlayer record = FullRecord();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = FakePlayerFile::Encode(record);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GhostEncodeFullRecord)->Unit(benchmark::kMicrosecond);

void BM_GhostDecodeFullRecord(benchmark::State& state) {
  const std::string bytes = FakePlayerFile::Encode(FullRecord());
  for (auto _ : state) {
    FakePlayer record;
    std::string error;
    if (!FakePlayerFile::Decode(bytes, record, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_GhostDecodeFullRecord)->Unit(benchmark::kMicrosecond);

// Encode plus the atomic write: temporary file, flush to disk, rename.
void BM_GhostSaveFullRecord(benchmark::State& state) {
  const FakePlayer record = FullRecord();
  const std::string path = Folder() + "/" + FakePlayerFile::kFileName;
  for (auto _ : state)
    if (!FakePlayerFile::Save(path, record)) state.SkipWithError("save failed");
}
BENCHMARK(BM_GhostSaveFullRecord)->Unit(benchmark::kMicrosecond);

void BM_GhostLoadFullRecord(benchmark::State& state) {
  const std::string path = Folder() + "/" + FakePlayerFile::kFileName;
  if (!FakePlayerFile::Save(path, FullRecord())) std::abort();
  for (auto _ : state) {
    auto record = FakePlayerFile::Load(path);
    if (record->SpawnRecord.size() != 20) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_GhostLoadFullRecord)->Unit(benchmark::kMicrosecond);

// One spawn recorded during play, into a round's reserved storage.
void BM_GhostRecordSpawn(benchmark::State& state) {
  RoundSpawnData round;
  int32_t n = 0;
  for (auto _ : state) {
    if (round.SpawnDataList.size() == RoundSpawnData::kReservedSpawns) round.SpawnDataList.clear();
    round.AddSpawnData({n % 30, 1 + n % 11});
    ++n;
  }
  benchmark::DoNotOptimize(round);
}
BENCHMARK(BM_GhostRecordSpawn);

}  // namespace
}  // namespace sl
