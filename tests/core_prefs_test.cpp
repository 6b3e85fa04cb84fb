// The preference wrapper's read-with-default rules and the store file:
// persistence across a reopen, unreadable files moved aside, and a flush
// that dies before its rename.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/PlayerPrefManager.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/PreferenceStore.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

// Runs each test against a store file in a temporary directory of its own, through the wrapper
// shared by the process and through the store it is bound to. Values written by the wrapper gather
// in the store until a save; reopening drops that store unsaved and loads the file again, so later
// reads show what reached the disk. The bad-file suite reuses this fixture, planting damaged text
// before it reopens. The log history and the rename failure switch outlive a test, so they are
// cleared around each one.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
    // holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "sl-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = dir + "/prefs.json";
    Reopen();
    Debug::ClearHistory();
  }
  void TearDown() override {
    FileSystem::SetFailBeforeRenameForTesting(false);
    // Unbound before the store is destroyed, because the wrapper was given only a raw pointer to
    // it.
    PlayerPrefs::Bind(nullptr);
    store.reset();
    fs::remove_all(dir);
  }
  // A fresh store on the same file, as a restart of the game opens it.
  void Reopen() {
    PlayerPrefs::Bind(nullptr);
    // The new store is constructed before the assignment destroys the old one, so two stores
    // briefly exist on the same path.
    store = std::make_unique<PreferenceStore>(path);
    PlayerPrefs::Bind(store.get());
  }
  static std::string Read(const std::string& rPath) {
    std::string text;
    // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function.
    EXPECT_TRUE(FileSystem::ReadFile(rPath, text, FileSystem::kMaxSaveBytes)) << rPath;
    return text;
  }
  static void Write(const std::string& rPath, const std::string& rText) {
    std::ofstream out(rPath, std::ios::binary | std::ios::trunc);
    out << rText;
    ASSERT_TRUE(out.good()) << rPath;
  }

  PlayerPrefManager& prefs = PlayerPrefManager::Instance();
  std::string dir, path;
  std::unique_ptr<PreferenceStore> store;
};

TEST_F(PrefsTest, FirstReadStoresTheDefaultAndLaterReadsKeepIt) {
  EXPECT_FALSE(prefs.HasKey("playerlevel"));
  EXPECT_EQ(prefs.GetInt("playerlevel", 5), 5);
  EXPECT_TRUE(prefs.HasKey("playerlevel"));
  // Asking the store itself, with a different default, proves that 5 was recorded and not merely
  // handed back.
  EXPECT_EQ(store->GetInt("playerlevel", -1), 5);
  EXPECT_EQ(prefs.GetInt("playerlevel", 9), 5);

  EXPECT_FLOAT_EQ(prefs.GetFloat("volume", 0.75f), 0.75f);
  EXPECT_FLOAT_EQ(prefs.GetFloat("volume", 0.25f), 0.75f);
  EXPECT_EQ(prefs.GetString("name", "legion"), "legion");
  EXPECT_EQ(prefs.GetString("name", "other"), "legion");

  prefs.SaveInt("playercoin", 40);
  EXPECT_EQ(prefs.GetInt("playercoin", 0), 40);  // a read never overwrites
  // Defaults and writes are pending: nothing reached the file yet.
  EXPECT_FALSE(FileSystem::Exists(path));
}

TEST_F(PrefsTest, BoolsAreStoredAsOneOrZeroAndOnlyOneReadsTrue) {
  EXPECT_TRUE(prefs.GetBool("firstgame", true));
  EXPECT_EQ(store->GetInt("firstgame", -1), 1);
  prefs.SaveBool("firstgame", false);
  EXPECT_EQ(store->GetInt("firstgame", -1), 0);
  EXPECT_FALSE(prefs.GetBool("firstgame", true));

  struct Case { int32_t stored; bool expected; };
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    prefs.SaveInt("AdsEnable", c.stored);
    // The default is the opposite of the expected answer, so falling back to it would fail: a
    // stored 2 must read false although the default passed is true.
    EXPECT_EQ(prefs.GetBool("AdsEnable", !c.expected), c.expected) << "stored " << c.stored;
  }
}

TEST_F(PrefsTest, LongsAreDecimalText) {
  EXPECT_EQ(prefs.GetLong("lastdailysignkey", 0), 0);
  EXPECT_EQ(store->GetString("lastdailysignkey", "absent"), "0");

  // Needs true 64-bit handling: doubles of this size lie 128 apart, so a trip through one would
  // change the last digits.
  const int64_t ticks = 638412345678901234;  // 18 digits, a day's tick count
  prefs.SaveLong("lastdailysignkey", ticks);
  EXPECT_EQ(store->GetString("lastdailysignkey"), "638412345678901234");
  EXPECT_EQ(prefs.GetLong("lastdailysignkey", 0), ticks);

  prefs.SaveLong("negative", -638412345678901234);
  EXPECT_EQ(store->GetString("negative"), "-638412345678901234");
  EXPECT_EQ(prefs.GetLong("negative", 0), -638412345678901234);
}

TEST_F(PrefsTest, ALongKeyHoldingOtherTextReadsAsItsDefault) {
  // The number must fill the whole text: signs of leniency such as skipped spaces, a used prefix
  // ("12x" as 12) or a clamped 20-digit value would all miss the default of 77.
  for (const char* text : {"", "abc", "12x", "1e5", " 5", "5 ", "0x10", "99999999999999999999"}) {
    prefs.SaveString("lastdailysignkey", text);
    EXPECT_EQ(prefs.GetLong("lastdailysignkey", 77), 77) << '"' << text << '"';
    // Unlike a missing key, a key with unusable text does not get the default written over it.
    EXPECT_EQ(store->GetString("lastdailysignkey"), text) << "the stored text is left alone";
  }
}

TEST_F(PrefsTest, SavedValuesOfEveryKindSurviveAReopen) {
  prefs.SaveInt("playertrophy", 1234);
  prefs.SaveInt("grid_0_3", -1);
  prefs.SaveFloat("volume", 0.1f);
  prefs.SaveString("name", "Zoë \"the\" swiper");
  prefs.SaveBool("firstgame", false);
  prefs.SaveLong("lastdailysignkey", 638412345678901234);
  EXPECT_EQ(prefs.GetInt("mapindex", 3), 3);  // a recorded default persists too
  prefs.Save();
  Reopen();
  EXPECT_EQ(prefs.GetInt("playertrophy", 0), 1234);
  EXPECT_EQ(prefs.GetInt("grid_0_3", 7), -1);
  // Compared exactly: 0.1f has no finite binary form, so the file must carry enough digits to
  // restore the same float.
  EXPECT_EQ(prefs.GetFloat("volume", 0.0f), 0.1f);
  EXPECT_EQ(prefs.GetString("name", ""), "Zoë \"the\" swiper");
  EXPECT_FALSE(prefs.GetBool("firstgame", true));
  EXPECT_EQ(prefs.GetLong("lastdailysignkey", 0), 638412345678901234);
  EXPECT_EQ(prefs.GetInt("mapindex", 0), 3);
  EXPECT_FALSE(store->recoveredFromCorruption());
}

TEST_F(PrefsTest, WritesThatWereNeverFlushedAreGoneAfterAReopen) {
  prefs.SaveInt("playercoin", 10);
  prefs.Save();
  prefs.SaveInt("playercoin", 99);
  prefs.SaveInt("grid_1_1", 4);
  Reopen();
  EXPECT_EQ(prefs.GetInt("playercoin", 0), 10);
  // HasKey, not GetInt, because a read with a default would itself create the key.
  EXPECT_FALSE(prefs.HasKey("grid_1_1"));
}

TEST_F(PrefsTest, AFlushInterruptedBeforeItsRenameLeavesThePreviousFile) {
  prefs.SaveInt("playertrophy", 100);
  prefs.Save();
  const std::string before = Read(path);
  prefs.SaveInt("playertrophy", 200);
  // From here a save stops short of replacing the file. The switch is turned off again before the
  // checks, and the old bytes must still be there in full.
  FileSystem::SetFailBeforeRenameForTesting(true);
  store->Save();
  FileSystem::SetFailBeforeRenameForTesting(false);
  EXPECT_EQ(Read(path), before);
  Reopen();
  EXPECT_FALSE(store->recoveredFromCorruption());
  EXPECT_EQ(prefs.GetInt("playertrophy", 0), 100);
}

// Files that are not a preference file of ours, each met at opening.
struct BadFile {
  const char* what;
  // A std::string with its own length, since the binary case starts with a zero byte that would
  // end a C string.
  std::string text;
};
// GoogleTest finds this overload by argument type and prints the short label in place of the raw
// contents.
void PrintTo(const BadFile& rFile, std::ostream* rOut) { *rOut << rFile.what; }

class PrefsBadFileTest : public PrefsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideWithOneLogLineAndTheStoreStartsEmpty) {
  const std::string& text = GetParam().text;
  Write(path, text);
  Debug::ClearHistory();
  Reopen();
  EXPECT_TRUE(store->recoveredFromCorruption());
  EXPECT_TRUE(store->entries().empty());
  EXPECT_FALSE(FileSystem::Exists(path));
  ASSERT_TRUE(FileSystem::Exists(path + ".corrupt"));
  EXPECT_EQ(Read(path + ".corrupt"), text);
  // Fatal, so that the next line never indexes an empty history.
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history()[0].find(path + ".corrupt"), std::string::npos) << Debug::history()[0];

  // The game goes on from defaults and its next flush leaves the copy alone.
  EXPECT_EQ(prefs.GetInt("playerlevel", 1), 1);
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(Read(path + ".corrupt"), text);
  Reopen();
  EXPECT_FALSE(store->recoveredFromCorruption());
  // The default 9 loses to the 1 recorded before the save, so the replacement file was written and
  // read back.
  EXPECT_EQ(prefs.GetInt("playerlevel", 9), 1);
}

// Valid as it stands; the truncated and trailing-garbage cases derive from it, so their damage
// alone makes them unreadable.
const std::string kGood =
    R"({"format": "swipelegion-preferences", "version": 1, "int": {"playerlevel": 3}, "float": {}, "string": {}})";

// One wrong value condemns the whole file. The numeric cases would otherwise pass as plausible
// data: cut to 32 bits, 4294967296 becomes 0, and 18446744073709551615 becomes -1. 1e300 lies far
// above the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsBadFileTest,
    ::testing::Values(
        BadFile{"empty", ""}, BadFile{"truncated", kGood.substr(0, kGood.size() / 2)},
        BadFile{"binary", std::string("\x00\x01\xff\xfe", 4)}, BadFile{"plain text", "playerlevel=3\n"},
        BadFile{"json array", "[1, 2, 3]"},
        BadFile{"other format", R"({"format": "something-else", "version": 1, "int": {}})"},
        BadFile{"format not text", R"({"format": 7, "version": 1})"},
        BadFile{"no version", R"({"format": "swipelegion-preferences"})"},
        BadFile{"newer version", R"({"format": "swipelegion-preferences", "version": 2, "int": {}})"},
        BadFile{"section not an object", R"({"format": "swipelegion-preferences", "version": 1, "int": 5})"},
        BadFile{"text in int", R"({"format": "swipelegion-preferences", "version": 1, "int": {"a": "x"}})"},
        BadFile{"fraction in int", R"({"format": "swipelegion-preferences", "version": 1, "int": {"a": 1.5}})"},
        BadFile{"int beyond 32 bits",
                R"({"format": "swipelegion-preferences", "version": 1, "int": {"a": 4294967296}})"},
        BadFile{"int beyond 64 bits",
                R"({"format": "swipelegion-preferences", "version": 1, "int": {"a": 18446744073709551615}})"},
        BadFile{"float beyond float range",
                R"({"format": "swipelegion-preferences", "version": 1, "float": {"f": 1e300}})"},
        BadFile{"number in string", R"({"format": "swipelegion-preferences", "version": 1, "string": {"s": 5}})"},
        BadFile{"trailing garbage", kGood + "}"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "json array" becomes
      // "json_array". The cast keeps isalnum away from negative char values, for which it is
      // undefined.
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(PrefsTest, AnEarlierCorruptCopyIsKept) {
  Write(path, "first damage");
  Reopen();
  Write(path, "second damage");
  Reopen();
  // The first copy takes the plain name and numbering starts at 2, so later damage never replaces
  // earlier evidence.
  EXPECT_EQ(Read(path + ".corrupt"), "first damage");
  EXPECT_EQ(Read(path + ".corrupt.2"), "second damage");
}

TEST_F(PrefsTest, AnUnreadableFileThatCannotBeMovedAsideIsNeverOverwritten) {
  // Every name a copy could take is used up, so the file must stay put.
  Write(path + ".corrupt", "old");
  // With the plain name, the numbers 2 to 999 make 999 occupied names.
  for (int n = 2; n < 1000; ++n) Write(path + ".corrupt." + std::to_string(n), "old");
  Write(path, "damage");
  Debug::ClearHistory();
  Reopen();
  EXPECT_TRUE(store->recoveredFromCorruption());
  EXPECT_EQ(Debug::history().size(), 1u);
  prefs.SaveInt("playerlevel", 2);
  // The save must refuse: the damaged file is still at the store's own path, and writing there
  // would destroy it.
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(Read(path), "damage");
  EXPECT_EQ(Read(path + ".corrupt.999"), "old");
}

}  // namespace
}  // namespace sl
