// The configuration table loader: the empty folder of the game, a table
// filed by the naming convention in insertion order, and assets that cannot
// be matched or filed (skipped with one log line, start-up goes on).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/AssemblyManager.h"
#include "core/ConfigDict.h"
#include "core/GameConfig.h"
#include "core/JsonTool.h"
#include "core/RecordListType.h"
#include "platform/Assets.h"
#include "platform/Debug.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

// The tables this test declares, as the game would declare its own.
struct TestHeroConfig {
  // The type of ID must equal the key type of the dictionary the records go into, here the int of
  // ConfigDict<int, TestHeroConfig>.
  int ID = 0;
  std::string Name;
  int Attack = 0;
};
// The generated from_json requires every listed member and throws on a missing key, so the
// defaults above never fill a gap in a record. Keys that are not listed are ignored.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TestHeroConfig, ID, Name, Attack)
struct TestHeroConfigJson {
  // The member name is also the JSON key at the top of the asset, so a file that says "Values"
  // does not match.
  std::vector<TestHeroConfig> Value;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TestHeroConfigJson, Value)

struct TestItemConfig {
  // A string key: the number 5 as an ID fails the conversion instead of being turned into "5".
  std::string ID;
  int Price = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TestItemConfig, ID, Price)
struct TestItemConfigJson {
  std::vector<TestItemConfig> Value;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TestItemConfigJson, Value)

const char* kHeroes = R"({"Value": [
  {"ID": 1, "Name": "Spear", "Attack": 3},
  {"ID": 2, "Name": "Shield", "Attack": 1},
  {"ID": 3, "Name": "Bow", "Attack": 5}]})";

// Gives each test its own asset folder, registered types and empty dictionaries. The registries,
// the asset root and the log outlive a test, so whatever SetUp puts there has to be undone in
// TearDown.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before SetRoot changes it; TearDown restores this value and one test uses it to reach
    // the game's own folder.
    oldRoot = Assets::Root();
    std::string pattern = (fs::temp_directory_path() / "sl-config-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer; pattern then holds the real path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root + "/Config");
    // This file is in the folder for every test, so each check for an empty log also shows that
    // the loader passes over it silently.
    Write(".keep", "");
    Assets::SetRoot(root);
    AssemblyManager::Instance().Initialize();
    // The name has to be the file's stem plus "Json": TestHeroConfig.json is matched to
    // TestHeroConfigJson and then to TestHeroConfigDict.
    AssemblyManager::Instance().RegisterType(RecordListType::Of<TestHeroConfigJson>("TestHeroConfigJson"));
    AssemblyManager::Instance().RegisterType(RecordListType::Of<TestItemConfigJson>("TestItemConfigJson"));
    GameConfig::Instance().RegisterDict("TestHeroConfigDict", &TestHeroConfigDict);
    GameConfig::Instance().RegisterDict("TestItemConfigDict", &TestItemConfigDict);
    // The tests compare exact numbers of log lines, so counting starts here.
    Debug::ClearHistory();
  }
  void TearDown() override {
    // Registering null takes the dictionary out again. The dictionaries are members of this
    // fixture, so their addresses must not stay registered after it is destroyed.
    GameConfig::Instance().RegisterDict("TestHeroConfigDict", nullptr);
    GameConfig::Instance().RegisterDict("TestItemConfigDict", nullptr);
    AssemblyManager::Instance().UnregisterType("TestHeroConfigJson");
    AssemblyManager::Instance().UnregisterType("TestItemConfigJson");
    Assets::SetRoot(oldRoot);
    fs::remove_all(root);
  }
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before a test loads it. Binary mode keeps the bytes as given.
  void Write(const std::string& rFile, const std::string& rText) {
    std::ofstream(root + "/Config/" + rFile, std::ios::binary) << rText;
  }
  // Walks the dictionary in its own order, so comparing the result with {1, 2, 3} checks the order
  // as well as the contents.
  std::vector<int> HeroIds() const {
    std::vector<int> ids;
    for (const auto& [id, hero] : TestHeroConfigDict) ids.push_back(id);
    return ids;
  }

  std::string oldRoot, root;
  ConfigDict<int, TestHeroConfig> TestHeroConfigDict;
  ConfigDict<std::string, TestItemConfig> TestItemConfigDict;
};

TEST_F(ConfigTest, TheGameShipsAnEmptyFolderThatLoadsNothing) {
  Assets::SetRoot(oldRoot);
  // A missing folder would load nothing too, so without this check the test could pass for the
  // wrong reason.
  ASSERT_TRUE(fs::is_directory(Assets::Path("Config")));
  GameConfig::Instance().Initialize();
  EXPECT_TRUE(Debug::history().empty());
  EXPECT_EQ(TestHeroConfigDict.Count(), 0u);
}

TEST_F(ConfigTest, AnEmptyOrMissingFolderLoadsNothing) {
  GameConfig::Instance().Initialize();
  fs::remove_all(root + "/Config");
  GameConfig::Instance().Initialize();
  EXPECT_TRUE(Debug::history().empty());
}

TEST_F(ConfigTest, ATableIsFiledByIdInTheOrderOfItsRecords) {
  Write("TestHeroConfig.json", kHeroes);
  Write("TestItemConfig.json", R"({"Value": [{"ID": "sword", "Price": 30}, {"ID": "axe", "Price": 10}]})");
  GameConfig::Instance().Initialize();
  EXPECT_TRUE(Debug::history().empty());
  EXPECT_EQ(HeroIds(), (std::vector<int>{1, 2, 3}));
  ASSERT_NE(TestHeroConfigDict.Get(2), nullptr);
  EXPECT_EQ(TestHeroConfigDict.Get(2)->Name, "Shield");
  EXPECT_EQ(TestHeroConfigDict.Get(3)->Attack, 5);
  EXPECT_EQ(TestHeroConfigDict.Get(4), nullptr);
  // Insertion order, not key order.
  ASSERT_EQ(TestItemConfigDict.Count(), 2u);
  // A container sorted by key would begin with "axe".
  EXPECT_EQ(TestItemConfigDict.begin()->first, "sword");
  EXPECT_EQ(TestItemConfigDict.Get("axe")->Price, 10);
}

TEST_F(ConfigTest, FilesOtherThanJsonAreNotTables) {
  Write("notes.txt", "not a table");
  // Only the last extension counts, here .bak. The lone brace is invalid JSON, so reading the file
  // would leave a log line.
  Write("TestHeroConfig.json.bak", "{");
  GameConfig::Instance().Initialize();
  EXPECT_TRUE(Debug::history().empty());
}

struct BadAsset {
  const char* what;
  const char* file;
  const char* text;
  const char* logged;  // part of the log line
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadAsset. Failure messages then show the short description.
void PrintTo(const BadAsset& rAsset, std::ostream* rOut) { *rOut << rAsset.what; }

class ConfigBadAssetTest : public ConfigTest, public ::testing::WithParamInterface<BadAsset> {};

TEST_P(ConfigBadAssetTest, IsSkippedWithOneLogLineAndTheOtherTablesStillLoad) {
  const BadAsset& bad = GetParam();
  Write(bad.file, bad.text);
  Write("TestHeroConfig.json", kHeroes);
  GameConfig::Instance().Initialize();
  ASSERT_EQ(Debug::history().size(), 1u);
  const std::string& line = Debug::history()[0];
  EXPECT_NE(line.find(bad.file), std::string::npos) << line;
  EXPECT_NE(line.find(bad.logged), std::string::npos) << line;
  // The duplicate row is the telling one: "a" and "b" are good records ahead of the second "a",
  // yet the count must be 0, not 2.
  EXPECT_EQ(TestItemConfigDict.Count(), 0u) << "a table goes in whole or not at all";
  EXPECT_EQ(HeroIds(), (std::vector<int>{1, 2, 3}));
}

// The rows stop at different steps: finding the type for the file name, parsing the text,
// converting it to the type, and filing the records by ID.
INSTANTIATE_TEST_SUITE_P(
    Tables, ConfigBadAssetTest,
    ::testing::Values(
        BadAsset{"no type", "Unknown.json", R"({"Value": []})", "no record-list type UnknownJson"},
        BadAsset{"not json", "TestItemConfig.json", R"({"Value": [{"ID": "a", )", "not valid JSON"},
        BadAsset{"no Value", "TestItemConfig.json", R"({"Values": []})", "does not match TestItemConfigJson"},
        BadAsset{"Value not a list", "TestItemConfig.json", R"({"Value": {"ID": "a"}})", "does not match"},
        BadAsset{"record without ID", "TestItemConfig.json", R"({"Value": [{"Price": 1}]})", "does not match"},
        BadAsset{"ID of another type", "TestItemConfig.json", R"({"Value": [{"ID": 5, "Price": 1}]})",
                 "does not match"},
        BadAsset{"duplicate ID", "TestItemConfig.json",
                 R"({"Value": [{"ID": "a", "Price": 1}, {"ID": "b", "Price": 2}, {"ID": "a", "Price": 3}]})",
                 "duplicate ID \"a\""},
        BadAsset{"binary", "TestItemConfig.json", "\x01\x02\xff", "not valid JSON"}),
    [](const ::testing::TestParamInfo<BadAsset>& info) {
      // Test names may hold only letters, digits and underscores, so "no type" becomes "no_type".
      // The cast is needed because isalnum is undefined for negative char values.
      std::string name;
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(ConfigTest, ATypeWithoutItsDictionaryOrOfTheWrongRecordsIsSkipped) {
  Write("TestHeroConfig.json", kHeroes);
  GameConfig::Instance().RegisterDict("TestHeroConfigDict", nullptr);
  GameConfig::Instance().Initialize();
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history()[0].find("no dictionary TestHeroConfigDict"), std::string::npos);

  // A dictionary whose records are not the type's records.
  Debug::ClearHistory();
  // The name now matches but the records do not: the type yields TestHeroConfig, the dictionary
  // holds TestItemConfig.
  GameConfig::Instance().RegisterDict("TestHeroConfigDict", &TestItemConfigDict);
  GameConfig::Instance().Initialize();
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history()[0].find("another type"), std::string::npos) << Debug::history()[0];
  EXPECT_EQ(TestItemConfigDict.Count(), 0u);
}

TEST_F(ConfigTest, LoadingAgainRefusesTheSecondCopyOfATable) {
  Write("TestHeroConfig.json", kHeroes);
  GameConfig::Instance().Initialize();
  // Initialize does not empty the dictionaries, so the second load meets ID 1 at its first record.
  // The table is refused with one line, not one for each of its three records.
  GameConfig::Instance().Initialize();
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history()[0].find("duplicate ID 1"), std::string::npos) << Debug::history()[0];
  EXPECT_EQ(HeroIds(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ConfigTest, TypesAreFoundByTheirFullName) {
  const RecordListType* type = AssemblyManager::Instance().GetTypeByName("TestHeroConfigJson");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Name(), "TestHeroConfigJson");
  // A name that is only the beginning of a registered one does not match.
  EXPECT_EQ(AssemblyManager::Instance().GetTypeByName("TestHeroConfig"), nullptr);
  EXPECT_EQ(AssemblyManager::Instance().GetTypeByName(""), nullptr);
}

TEST_F(ConfigTest, JsonToolLoadsOneAssetIntoAType) {
  Write("TestHeroConfig.json", kHeroes);
  // The path is relative to the asset root and leaves out the .json extension.
  std::optional<TestHeroConfigJson> heroes = JsonTool::LoadJson<TestHeroConfigJson>("Config/TestHeroConfig");
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->Value.size(), 3u);
  EXPECT_EQ(heroes->Value[2].Name, "Bow");

  EXPECT_FALSE(JsonTool::LoadJson<TestHeroConfigJson>("Config/Missing").has_value());
  // A missing asset gives an empty result without a log line, unlike the two unusable ones below,
  // which log one line each.
  EXPECT_TRUE(Debug::history().empty());

  Write("Broken.json", "{\"Value\": [");
  EXPECT_FALSE(JsonTool::LoadJson<TestHeroConfigJson>("Config/Broken").has_value());
  // Valid JSON this time, but the ID is a string and Name and Attack are absent, so the conversion
  // fails rather than the parsing.
  Write("Other.json", R"({"Value": [{"ID": "x"}]})");
  EXPECT_FALSE(JsonTool::LoadJson<TestHeroConfigJson>("Config/Other").has_value());
  EXPECT_EQ(Debug::history().size(), 2u);
}

}  // namespace
}  // namespace sl
