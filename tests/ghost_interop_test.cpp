// The ghost record file against the managed runtime's own BinaryFormatter
// (Mono): records it writes, typed and untyped, read by the game; records
// the game writes read back by it, field for field. The C# side lives in
// tests/interop/GhostInterop.cs and is compiled with mcs once, into a cache
// folder named after the source's hash, so parallel test processes share it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "battle/FakePlayerFile.h"
#include "platform/FileSystem.h"
#include "tests/TestSupport.h"
#include "tests/ghost_records.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

const std::string kSource = std::string(SWIPELEGION_SOURCE_ASSETS) + "/../tests/interop/GhostInterop.cs";

// Runs a shell command; standard output in `out` without its last line break, standard error left to the test log.
test::ShellResult Shell(const std::string& command) {
  test::ShellResult r = test::RunShell(command);
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
  return r;
}

bool OnPath(const char* tool) { return Shell(std::string("command -v ") + tool + " >/dev/null 2>&1").code == 0; }

class GhostInteropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!OnPath("mcs") || !OnPath("mono")) {
      sSetupError = "mcs and mono are needed for this test: apt-get install mono-mcs mono-runtime";
      return;
    }
    const std::string source = test::ReadAll(kSource);
    if (source.empty()) {
      sSetupError = "cannot read " + kSource;
      return;
    }
    std::ostringstream name;
    name << "swipelegion-ghost-interop-2-" << std::hex << std::hash<std::string>{}(source);
    const fs::path cache = fs::temp_directory_path() / name.str();
    sProgram = (cache / "SwipeLegion.exe").string();
    sOtherProgram = (cache / "OtherGame.exe").string();
    if (fs::exists(sProgram) && fs::exists(sOtherProgram)) return;
    // Compile into a fresh folder, then move it into place; a process that loses the race uses the winner's.
    std::string tmpl = (fs::temp_directory_path() / "swipelegion-ghost-build-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      sSetupError = "cannot make a temporary folder";
      return;
    }
    // The same classes twice: in the game's library name, and in another one.
    for (const char* exe : {"SwipeLegion.exe", "OtherGame.exe"}) {
      const test::ShellResult mcs = Shell("mcs -nologo -out:" + tmpl + "/" + exe + " " + kSource + " 2>&1");
      if (mcs.code != 0) {
        sSetupError = "mcs failed: " + mcs.out;
        return;
      }
    }
    std::error_code ec;
    fs::rename(tmpl, cache, ec);
    if (ec) fs::remove_all(tmpl, ec);
    if (!fs::exists(sProgram)) sSetupError = "compiled program missing at " + sProgram;
  }

  void SetUp() override { ASSERT_TRUE(sSetupError.empty()) << sSetupError; }

  // Mono writes the record the script builds; returns its JSON, the file's bytes in `bytes`.
  std::string MonoWrite(const std::string& script, bool untyped, std::string& bytes, bool otherLibrary = false) {
    const std::string scriptPath = dir.file("script.txt"), out = dir.file("mono.dat");
    std::ofstream(scriptPath) << script;
    const test::ShellResult r = Shell("mono " + (otherLibrary ? sOtherProgram : sProgram) + " write " + out + " " +
                                scriptPath + (untyped ? " untyped" : ""));
    EXPECT_EQ(r.code, 0) << r.out;
    bytes = test::ReadAll(out);
    return r.out;
  }
  test::ShellResult MonoRead(const std::string& path) { return Shell("mono " + sProgram + " read " + path + " 2>&1"); }

  test::TempDir dir;
  static inline std::string sSetupError;
  static inline std::string sProgram;
  static inline std::string sOtherProgram;
};

// Scripts of GhostInterop.cs: G game, R round, S spawn, D dequeue, C capacity, NG/NR null lists.
std::string TwentyGamesAfterADrop() {
  std::string s;
  for (int g = 0; g < 21; ++g) {
    s += "G " + std::to_string(g % 4) + "\n";
    for (int r = 0; r < 3; ++r) {
      s += "R " + std::to_string(r) + "\n";
      for (int k = 0; k < 4; ++k) s += "S " + std::to_string(10 - k) + " " + std::to_string(g + r + k) + "\n";
    }
    if (g == 20) s += "D\n";
  }
  return s;
}

TEST_F(GhostInteropTest, RecordsWrittenByTheRuntimeAreRead) {
  struct Case {
    const char* name;
    std::string script;
    bool sameBytes;  // the game writes the very same file for it
  };
  const Case cases[] = {
      {"empty record", "", true},
      {"games, rounds and spawns", "G 1\nR 1\nS 9 3\nS 8 4\nR 0\nG 0\nG 1\nR 0\n", true},
      {"a game without rounds and a round without spawns", "G 0\nG 1\nR 0\nG 0\nR 1\nS 5 5\n", true},
      {"queue ring wrapped around its end", "G 0\nG 1\nR 0\nS 3 3\nG 0\nG 0\nD\nD\nG 1\nR 1\nS 1 9\n", false},
      {"twenty games after a drop", TwentyGamesAfterADrop(), false},
      {"list storage with 299 spare slots", "C 300\nG 1\nR 0\nS 1 1\n", false},
      {"null lists", "G 0\nR 0\nS 1 2\nR 0\nNR\nG 0\nNG\n", false},
      {"cursors past the end", "G 2\nR 0\nS 9 3\nG 1\nG 5\nR 3\nS 4 4\nS 3 5\nR 1\n", true},
      {"negative and extreme cursors", "G -1\nR -7\nS 1 1\nR 0\nG -2147483648\nR 2147483647\nG 2147483647\n", true},
  };
  for (const Case& c : cases) {
    for (bool untyped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (untyped ? ", untyped" : ", typed"));
      std::string bytes;
      const std::string monoJson = MonoWrite(c.script, untyped, bytes);
      FakePlayer record;
      std::string error;
      ASSERT_TRUE(FakePlayerFile::Decode(bytes, record, error)) << error;
      EXPECT_EQ(FakePlayerFile::ToJson(record), monoJson);
      if (c.sameBytes && !untyped) {
        EXPECT_EQ(FakePlayerFile::Encode(record), bytes) << "the game writes the same bytes";
      }
    }
  }

  // And through the game's loader.
  std::string bytes;
  const std::string monoJson = MonoWrite(TwentyGamesAfterADrop(), false, bytes);
  const std::string path = dir.file(FakePlayerFile::kFileName);
  std::ofstream(path, std::ios::binary) << bytes;
  auto loaded = FakePlayerFile::Load(path);
  EXPECT_EQ(FakePlayerFile::ToJson(*loaded), monoJson);
  EXPECT_EQ(loaded->SpawnRecord.size(), 20u);
  EXPECT_TRUE(FileSystem::Exists(path));
}

// A record the runtime wrote with its cursors anywhere: it loads as it is,
// the picked game replays from its first round and spawn, and the runtime
// reads back what the game then writes, cursors as they stand.
TEST_F(GhostInteropTest, ARuntimeRecordWithCursorsAnywhereReplaysAndIsWrittenBack) {
  struct Case {
    const char* name;
    std::string script;
    const char* written;  // after the pick and three rounds of one spawn each
  };
  const Case cases[] = {
      {"one round, round cursor 2, spawn cursor past the spawns", "G 2\nR 5\nS 9 3\nS 8 4\n",
       R"({"SpawnRecord":[{"RoundIndex":0,"RoundSpawnDataList":[{"Index":1,"SpawnDataList":[)"
       R"({"SpawnTime":9,"SpawnLevel":3},{"SpawnTime":8,"SpawnLevel":4}]}]}]})"},
      {"no rounds, round cursor 1", "G 1\n", R"({"SpawnRecord":[{"RoundIndex":0,"RoundSpawnDataList":[]}]})"},
      {"two rounds, round cursor 3", "G 3\nR 0\nS 9 3\nR -4\nS 7 5\nS 6 6\n",
       R"({"SpawnRecord":[{"RoundIndex":2,"RoundSpawnDataList":[{"Index":0,"SpawnDataList":[{"SpawnTime":9,"SpawnLevel":3}]},)"
       R"({"Index":1,"SpawnDataList":[{"SpawnTime":7,"SpawnLevel":5},{"SpawnTime":6,"SpawnLevel":6}]}]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    const std::string monoJson = MonoWrite(c.script, false, bytes);
    const std::string path = dir.file(FakePlayerFile::kFileName);
    std::ofstream(path, std::ios::binary) << bytes;
    auto loaded = FakePlayerFile::Load(path);
    EXPECT_FALSE(FileSystem::Exists(path + ".corrupt"));
    ASSERT_EQ(FakePlayerFile::ToJson(*loaded), monoJson);

    auto game = loaded->GetSpawnSeris();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->RoundIndex, 0);
    for (int r = 0; r < 3; ++r) {
      auto round = game->GetRoundSpawnData();
      if (!round) continue;
      EXPECT_EQ(round->Index, 0);
      const SpawnData* spawn = round->GetSpawnData();
      ASSERT_NE(spawn, nullptr);
      EXPECT_EQ(*spawn, round->SpawnDataList[0]);
    }

    ASSERT_TRUE(FakePlayerFile::Save(path, *loaded));
    const test::ShellResult r = MonoRead(path);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, c.written);
    EXPECT_EQ(FakePlayerFile::ToJson(*loaded), c.written);
  }
}

// The runtime files the four game classes under whatever library they were
// built in; the game opens them by name, and saves them under its own.
TEST_F(GhostInteropTest, ARecordWrittenUnderAnotherLibraryNameOpens) {
  for (bool untyped : {false, true}) {
    SCOPED_TRACE(untyped ? "untyped" : "typed");
    std::string bytes;
    const std::string monoJson = MonoWrite(TwentyGamesAfterADrop(), untyped, bytes, true);
    ASSERT_NE(bytes.find("OtherGame"), std::string::npos);
    ASSERT_EQ(bytes.find("SwipeLegion"), std::string::npos);
    FakePlayer record;
    std::string error;
    ASSERT_TRUE(FakePlayerFile::Decode(bytes, record, error)) << error;
    EXPECT_EQ(FakePlayerFile::ToJson(record), monoJson);
    const std::string ours = FakePlayerFile::Encode(record);
    EXPECT_NE(ours.find("SwipeLegion"), std::string::npos);
    EXPECT_EQ(ours.find("OtherGame"), std::string::npos);
  }
}

TEST_F(GhostInteropTest, RecordsWrittenByTheGameAreReadByTheRuntime) {
  std::vector<FakePlayer> records;
  records.push_back(test::MakeRecord(20, 10, 20));
  records.push_back(test::MakeRecord(0, 0, 0));
  records.push_back(test::MakeRecord(3, 0, 0));
  records.push_back(test::MakeRecord(2, 3, 0));
  records.push_back(test::MakeRecord(1, 1, 300));
  FakePlayer negative = test::MakeRecord(2, 2, 2);
  negative.SpawnRecord[1]->RoundSpawnDataList[0]->SpawnDataList[0] = {-7, INT32_MIN};
  negative.SpawnRecord[0]->RoundIndex = INT32_MAX;
  records.push_back(negative);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const std::string path = dir.file("game-" + std::to_string(i) + ".dat");
    ASSERT_TRUE(FakePlayerFile::Save(path, records[i]));
    const test::ShellResult r = MonoRead(path);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, FakePlayerFile::ToJson(records[i]));
  }
}

}  // namespace
}  // namespace sl
