// "swipelegion ghost show": the record as one line of JSON from a file or
// the data folder, and a one-line reason with exit code 2 for a file it
// cannot read, which it leaves where it is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "battle/FakePlayerFile.h"
#include "platform/FileSystem.h"
#include "tests/TestSupport.h"
#include "tests/ghost_records.h"

namespace sl {
namespace {

struct Output {
  int code = -1;
  std::string out, err;
};

class GhostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record.SpawnRecord.push_back(test::MakeGame({{{9, 3}, {8, 4}}, {}}));
    record.SpawnRecord.push_back(test::MakeGame({{{5, 6}}}, 1));
    json = FakePlayerFile::ToJson(record) + "\n";
    ASSERT_TRUE(FakePlayerFile::Save(dir.file(FakePlayerFile::kFileName), record));
  }

  // Runs the executable with `args` (a shell word list).
  Output Ghost(const std::string& args) {
    const std::string errPath = dir.file("stderr.txt");
    const std::string cmd = std::string(SWIPELEGION_BINARY) + " " + args + " 2>" + errPath;
    test::ShellResult r = test::RunShell(cmd);
    return {r.code, r.out, test::ReadAll(errPath)};
  }

  test::TempDir dir;
  FakePlayer record;
  std::string json;
};

TEST_F(GhostCommandTest, ShowsTheRecordFromAFileOrTheDataFolder) {
  const std::string d = dir.path();
  const std::string forms[] = {
      "ghost show " + dir.file(FakePlayerFile::kFileName),
      "ghost show --data-dir " + d,
      "ghost --data-dir " + d + " show",
      "--data-dir " + d + " ghost show",
  };
  for (const std::string& args : forms) {
    const Output o = Ghost(args);
    EXPECT_EQ(o.code, 0) << args << ": " << o.err;
    EXPECT_EQ(o.out, json) << args;
  }
  // The data folder's record before the first game: empty, and the folder is not made.
  const Output empty = Ghost("ghost show --data-dir " + dir.file("fresh"));
  EXPECT_EQ(empty.code, 0) << empty.err;
  EXPECT_EQ(empty.out, "{\"SpawnRecord\":[]}\n");
  EXPECT_FALSE(FileSystem::Exists(dir.file("fresh")));
}

TEST_F(GhostCommandTest, ADamagedFileIsReportedAndLeftInPlace) {
  const std::string path = dir.file(FakePlayerFile::kFileName);
  const std::string bytes = test::ReadAll(path).substr(0, 200);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  for (const std::string& args : {"ghost show " + path, "ghost show --data-dir " + dir.path()}) {
    const Output o = Ghost(args);
    EXPECT_EQ(o.code, 2) << args;
    EXPECT_EQ(o.out, "") << args;
    EXPECT_NE(o.err.find("unexpected end of data"), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line: " << o.err;
  }
  EXPECT_EQ(test::ReadAll(path), bytes) << "a read-only tool leaves the file as it is";
  EXPECT_FALSE(FileSystem::Exists(path + ".corrupt"));
}

TEST_F(GhostCommandTest, WrongArguments) {
  const std::string cases[] = {
      "ghost",
      "ghost list",
      "ghost show " + dir.file("missing.dat"),
      "ghost show a.dat b.dat",
      "ghost show --data-dir",
      "ghost show --fast",
      "ghost show " + dir.file(FakePlayerFile::kFileName) + " --data-dir " + dir.path(),
  };
  for (const std::string& args : cases) {
    const Output o = Ghost(args);
    EXPECT_EQ(o.code, 2) << args;
    EXPECT_EQ(o.out, "") << args;
    EXPECT_NE(o.err.find("swipelegion ghost: "), std::string::npos) << args << ": " << o.err;
  }
}

}  // namespace
}  // namespace sl
