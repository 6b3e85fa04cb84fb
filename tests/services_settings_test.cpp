// Build settings: the shapes of the three identifiers, where they come from
// (environment over settings.json), the local ad mode, damaged files, and
// that no identifier ever reaches the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/GameEvent.h"
#include "model/Model.h"
#include "platform/AdSdk.h"
#include "platform/Debug.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/GameServicesSdk.h"
#include "platform/Scene.h"
#include "services/BuildSettings.h"
#include "services/LocalAdProvider.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

using State = BuildSettings::State;
using Mode = LocalAdProvider::Mode;

// The table pins an app key to 32 ASCII letters or digits, a banner id to 5 digits and a
// leaderboard id to 18 ASCII letters or digits. The lengths differ, so no text can pass as two
// kinds. Length is counted in bytes: the accented case has 30 plain characters and one of two
// bytes, so it must fail on the kind of character.
TEST(BuildSettingsTest, IdentifiersMustHaveTheirExactShapes) {
  struct Case {
    std::string text;
    bool appKey, bannerId, leaderboardId;
  } cases[] = {
      {"A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6", true, false, false},
      {"00000000000000000000000000000000", true, false, false},   // digits are letters-and-digits too
      {"A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p", false, false, false},   // 31
      {"A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6q", false, false, false}, // 33
      {"A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p-", false, false, false},
      {"A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p ", false, false, false},
      {"A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5\xc3\xa9", false, false, false},  // 32 bytes, one of them not ASCII
      {"12345", false, true, false},
      {"00000", false, true, false},
      {"1234", false, false, false},
      {"123456", false, false, false},
      {"1234a", false, false, false},
      {" 1234", false, false, false},
      {"CgkI9q2m1ZQFEAIQAQ", false, false, true},
      {"123456789012345678", false, false, true},
      {"CgkI9q2m1ZQFEAIQA", false, false, false},   // 17
      {"CgkI9q2m1ZQFEAIQAQx", false, false, false}, // 19
      {"CgkI9q2m1ZQFEAIQ_Q", false, false, false},
      {"", false, false, false},
  };
  // Each text goes through all three checks, so a row also proves which kinds it is not.
  for (const Case& c : cases) {
    EXPECT_EQ(BuildSettings::IsAdAppKey(c.text), c.appKey) << c.text;
    EXPECT_EQ(BuildSettings::IsAdBannerId(c.text), c.bannerId) << c.text;
    EXPECT_EQ(BuildSettings::IsLeaderboardId(c.text), c.leaderboardId) << c.text;
  }
}

TEST(BuildSettingsTest, TheServerUrlIsAnHttpOrHttpsUrlFromTheFileOrTheEnvironment) {
  // The scheme must be lower case http or https and the host must not be empty. A port and a path
  // may follow, but a space or a line break is refused.
  const std::pair<const char*, bool> shapes[] = {
      {"http://127.0.0.1:8080", true}, {"https://games.example.org", true}, {"http://host/base/", true},
      {"127.0.0.1:8080", false},       {"ftp://host", false},               {"http://", false},
      {"http:///path", false},         {"http://a b", false},               {"http://host\n", false},
      {"HTTP://host", false},          {"", false}};
  for (const auto& [text, ok] : shapes) EXPECT_EQ(BuildSettings::IsServerUrl(text), ok) << text;
  // The shape is fine here, but 307 characters are too many.
  EXPECT_FALSE(BuildSettings::IsServerUrl("http://" + std::string(300, 'a')));

  std::vector<std::string> notes;
  bool unreadable = false;
  const std::string file = R"({"serverUrl": "http://127.0.0.1:1"})";
  // Parse asks this function for variables in place of the real environment. Null means the
  // variable is not set.
  auto none = [](const char*) -> const char* { return nullptr; };
  EXPECT_EQ(BuildSettings::Parse(&file, none, notes, unreadable).ServerUrl().value, "http://127.0.0.1:1");
  auto env = [](const char* name) -> const char* {
    return std::string(name) == BuildSettings::kServerUrlEnv ? "https://play.example.org" : nullptr;
  };
  EXPECT_EQ(BuildSettings::Parse(&file, env, notes, unreadable).ServerUrl().value, "https://play.example.org");
  // A JSON number where text is expected is malformed, not missing, and is reported in a note that
  // names the member.
  const std::string bad = R"({"serverUrl": 8080})";
  EXPECT_EQ(BuildSettings::Parse(&bad, none, notes, unreadable).ServerUrl().state, State::Malformed);
  EXPECT_TRUE(notes.size() == 1 && notes[0].find("serverUrl") != std::string::npos);
}

const std::string kKey = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6";
// A second key of valid shape, different from the first, so that a result shows which source it
// came from.
const std::string kKey2 = "Q9w8E7r6T5y4U3i2O1p0A9s8D7f6G5h4";
const std::string kBanner = "12345";
const std::string kBoard = "CgkI9q2m1ZQFEAIQAQ";

TEST(BuildSettingsTest, TheEnvironmentWinsOverTheFileAndEachValueIsCheckedOnItsOwn) {
  // A file of nullopt means there is no settings file. A mode of nullopt means no usable mode was
  // given, which covers the unknown word "sometimes" and the number 1 as well as a member left
  // out. "FAIL" in capitals is still understood. A JSON null counts as malformed, not as missing.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::map<std::string, std::string> env;
    State appKey, bannerId, leaderboardId;
    std::string appKeyValue;
    std::optional<Mode> mode;
  } cases[] = {
      {"nothing", std::nullopt, {}, State::Missing, State::Missing, State::Missing, "", std::nullopt},
      {"file only",
       R"({"adAppKey": ")" + kKey + R"(", "adBannerId": "12345", "leaderboardId": ")" + kBoard + R"(", "ads": "none"})",
       {}, State::Set, State::Set, State::Set, kKey, Mode::None},
      {"environment only",
       std::nullopt,
       {{BuildSettings::kAdAppKeyEnv, kKey}, {BuildSettings::kAdBannerIdEnv, kBanner},
        {BuildSettings::kLeaderboardIdEnv, kBoard}, {BuildSettings::kAdModeEnv, "FAIL"}},
       State::Set, State::Set, State::Set, kKey, Mode::Fail},
      {"environment over file",
       R"({"adAppKey": ")" + kKey + R"(", "ads": "none"})",
       {{BuildSettings::kAdAppKeyEnv, kKey2}, {BuildSettings::kAdModeEnv, "ready"}},
       State::Set, State::Missing, State::Missing, kKey2, Mode::Ready},
      {"a malformed environment value is not replaced by the file's",
       R"({"adAppKey": ")" + kKey + R"("})",
       {{BuildSettings::kAdAppKeyEnv, "short"}},
       State::Malformed, State::Missing, State::Missing, "", std::nullopt},
      {"an empty environment value counts as unset",
       R"({"adAppKey": ")" + kKey + R"("})",
       {{BuildSettings::kAdAppKeyEnv, ""}},
       State::Set, State::Missing, State::Missing, kKey, std::nullopt},
      {"wrong shapes and kinds in the file",
       R"({"adAppKey": 12345, "adBannerId": "1234", "leaderboardId": null, "ads": "sometimes"})",
       {}, State::Malformed, State::Malformed, State::Malformed, "", std::nullopt},
      {"a number for the banner",
       R"({"adBannerId": 12345, "ads": 1})",
       {}, State::Missing, State::Malformed, State::Missing, "", std::nullopt},
      {"unknown members are ignored",
       R"({"adBannerId": "12345", "extra": true})",
       {}, State::Missing, State::Set, State::Missing, "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    // Starts as true, so the check after the call proves that Parse itself sets it to false.
    bool unreadable = true;
    // Stands in for getenv. The returned pointer leads into the map of the case, which does not
    // change while Parse runs.
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    // Parse takes a null pointer for an absent file; otherwise the pointer leads to the text
    // inside the optional.
    BuildSettings s = BuildSettings::Parse(c.file ? &*c.file : nullptr, env, notes, unreadable);
    EXPECT_FALSE(unreadable) << c.name;
    EXPECT_EQ(s.AdAppKey().state, c.appKey) << c.name;
    EXPECT_EQ(s.AdBannerId().state, c.bannerId) << c.name;
    EXPECT_EQ(s.LeaderboardId().state, c.leaderboardId) << c.name;
    // A malformed key leaves an empty value behind, so the rejected text cannot be used or shown
    // by mistake.
    EXPECT_EQ(s.AdAppKey().value, c.appKeyValue) << c.name;
    EXPECT_EQ(s.AdMode(), c.mode) << c.name;
    // Ads need both the app key and the banner id; the leaderboard id plays no part. In
    // "environment over file" the key is set but the banner is missing, so the result is false.
    EXPECT_EQ(s.AdsValid(), c.appKey == State::Set && c.bannerId == State::Set) << c.name;
    // Notes name members, never values.
    for (const std::string& note : notes) {
      // "short" is the malformed value from the environment. The banner's digits also occur as a
      // bare number in two of the files, so a note may not quote a value of the wrong kind either.
      for (const std::string& secret : {kKey, kKey2, kBanner, kBoard, std::string("short")})
        EXPECT_EQ(note.find(secret), std::string::npos) << c.name << ": " << note;
    }
  }
}

TEST(BuildSettingsTest, AFileThatIsNoJsonObjectIsMovedAsideAndCountsAsAbsent) {
  // The first text breaks off after a member name. The second is valid JSON but a list, and it
  // carries a well-shaped key that the log must not repeat.
  for (const std::string& text : {std::string("{\"adAppKey\": "), std::string("[\"" + kKey + "\"]"), std::string("")}) {
    test::TempDir dir;
    // The data folder is shared by the process, and Reload reads the settings from wherever it
    // points at that moment.
    DataFolder::SetPath(dir.path());
    { std::ofstream(dir.file(BuildSettings::kFileName), std::ios::binary) << text; }
    Debug::ClearHistory();
    const BuildSettings& s = BuildSettings::Reload();
    EXPECT_EQ(s.AdAppKey().state, State::Missing) << text;
    EXPECT_FALSE(FileSystem::Exists(dir.file(BuildSettings::kFileName))) << text;
    EXPECT_EQ(test::ReadAll(dir.file(std::string(BuildSettings::kFileName) + ".corrupt")), text);
    // At least one line has to report the move, while every line is searched for the key.
    bool movedAside = false;
    for (const std::string& line : Debug::history()) {
      movedAside = movedAside || line.find("moved aside") != std::string::npos;
      EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    }
    EXPECT_TRUE(movedAside) << text;
  }
}

TEST(BuildSettingsTest, TheSettingsFollowTheDataFolder) {
  test::TempDir a, b;
  { std::ofstream(a.file(BuildSettings::kFileName)) << R"({"adBannerId": "12345"})"; }
  DataFolder::SetPath(a.path());
  EXPECT_TRUE(BuildSettings::Current().AdBannerId().ok());
  // There is no Reload in between: Current must notice the new folder by itself and not go on
  // serving what it read from the first.
  DataFolder::SetPath(b.path());
  EXPECT_EQ(BuildSettings::Current().AdBannerId().state, State::Missing);
}

// Sets environment variables for one test and removes them after.
class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    // A name may be listed twice when a test sets the same variable again. Removing a variable
    // that is already gone does no harm.
    mNames.push_back(name);
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (const std::string& name : mNames) ::unsetenv(name.c_str());
  }

 private:
  // Held as strings, so the destructor does not depend on the pointers passed to Set.
  std::vector<std::string> mNames;
};

class SettingsGameTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0)); }
  // Runs before the members are destroyed, so the variables in `env` are still set while the game
  // shuts down.
  void TearDown() override {
    app.reset();
    AdSdk::Install(nullptr);
    GameServicesSdk::Install(nullptr);
    // The mode is static and would outlive the test that chose "none".
    LocalAdProvider::SetMode(Mode::Ready);
    DeviceClock::Unpin();
  }
  // Starts the game again on the same folder, so a test can change the settings file or the
  // environment and call this to see the effect. The history is cleared so that it covers the
  // latest start.
  void Boot() {
    app.reset();
    test::ResetGameState();
    Debug::ClearHistory();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 7, false}, error)) << error;
    // Lets the game run for some frames, so that the log checks also cover what is written after
    // the boot itself.
    for (int i = 0; i < 30; ++i) app->Step();
  }
  // Everything the run logged: the history and the log file of the run.
  std::vector<std::string> Logged() {
    std::vector<std::string> lines(Debug::history().begin(), Debug::history().end());
    // The whole log file goes in as a single element. Searching it for a substring works as for a
    // line, but a failure prints the complete file.
    lines.push_back(test::ReadAll(dir.file(GameApp::kLogFile)));
    return lines;
  }

  test::TempDir dir;
  // Members are destroyed in reverse order: the game, then the variables, then the folder.
  ScopedEnv env;
  std::unique_ptr<GameApp> app;
};

TEST_F(SettingsGameTest, RealLookingIdentifiersNeverReachTheLog) {
  // Shaped like real ones; the file holds other values the environment overrides.
  const std::string key = "8f3Kq2LmZ7xW1vB9nR4tY6uP0sD5gH2j";
  const std::string banner = "73915";
  const std::string board = "CgkIr7Xk4pQaEAIQBw";
  env.Set(BuildSettings::kAdAppKeyEnv, key);
  env.Set(BuildSettings::kAdBannerIdEnv, banner);
  env.Set(BuildSettings::kLeaderboardIdEnv, board);
  // A third value the log must not show: the environment overrides it, but it has still been read
  // from the file.
  const std::string fileKey = "Zz0Yy1Xx2Ww3Vv4Uu5Tt6Ss7Rr8Qq9Pp";
  { std::ofstream(dir.file(BuildSettings::kFileName)) << R"({"adAppKey": ")" + fileKey + R"(", "bogus": 1})"; }
  Boot();
  const auto lines = Logged();
  // Requires the line with the states to be found, so that a run that logs nothing cannot pass.
  bool stated = false;
  for (const std::string& line : lines) {
    for (const std::string& secret : {key, banner, board, fileKey})
      EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
    stated = stated || line.find("build settings: ad app key set, ad banner id set, leaderboard id set") !=
                           std::string::npos;
  }
  EXPECT_TRUE(stated);
  // With valid identifiers but no real SDK installed, the stand-ins serve.
  EXPECT_NE(dynamic_cast<LocalAdProvider*>(AdSdk::Agent()), nullptr);

  // Malformed values are not logged either.
  env.Set(BuildSettings::kAdAppKeyEnv, key.substr(0, 31));
  // One character too many, as the key above has one too few. The banner id keeps its value from
  // the first half and therefore still reads as set.
  env.Set(BuildSettings::kLeaderboardIdEnv, board + "Z");
  Boot();
  stated = false;
  for (const std::string& line : Logged()) {
    // Looking for `board` also finds the longer malformed id, because that begins with it.
    for (const std::string& secret : {key.substr(0, 31), board})
      EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
    stated = stated || line.find("ad app key malformed, ad banner id set, leaderboard id malformed") !=
                           std::string::npos;
  }
  EXPECT_TRUE(stated);
}

// A member name is outside text: written escaped and cut, it cannot forge
// a line of the log.
TEST_F(SettingsGameTest, AnUnknownMemberNameCannotForgeALogLine) {
  // Worded like the start of a genuine states line, but claiming identifiers that this run does
  // not have.
  const std::string forged = "build settings: ad app key set, ad banner id set, leaderboard id set";
  // Pairs that begin with a string make nlohmann::json build an object, so these are two members.
  // The first name holds a line break before the forged text, then a carriage return and the
  // terminal sequence that clears the screen. The second is 5000 characters long, to test the
  // cutting.
  nlohmann::json file = {{"x\n" + forged + "\r\x1b[2J", 1}, {std::string(5000, 'm'), 2}};
  { std::ofstream(dir.file(BuildSettings::kFileName)) << file.dump(); }
  Boot();
  const std::string log = test::ReadAll(dir.file(GameApp::kLogFile));
  // Splits the log at real line breaks, as someone reading it would see it.
  std::istringstream in(log);
  int notes = 0;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 matches only at the start of a line. The forged words may stand inside
    // a note, but may not begin a line of their own.
    EXPECT_NE(line.rfind(forged, 0), 0u) << "forged: " << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_LT(line.size(), 200u) << line.substr(0, 200);
    // Adds 1 for each line with a note, so the total of 2 means one line for each unknown member.
    notes += line.find("unknown member") != std::string::npos;
  }
  EXPECT_EQ(notes, 2) << log;
  // In this raw string \n is a backslash and a letter, which is how the escaped line break must
  // appear in the log.
  EXPECT_NE(log.find(R"(unknown member "x\nbuild settings: ad app key set)"), std::string::npos) << log;
  // The real states line is still there and says missing, since unknown members supply no
  // identifier.
  EXPECT_NE(log.find("ad app key missing"), std::string::npos) << log;
}

// The file holds no identifiers, so the mode takes effect without them. With "none" there is
// neither a rewarded video nor a banner object in the scene.
TEST_F(SettingsGameTest, TheSettingsFileChoosesTheLocalAdMode) {
  { std::ofstream(dir.file(BuildSettings::kFileName)) << R"({"ads": "none"})"; }
  Boot();
  EXPECT_EQ(LocalAdProvider::GetMode(), Mode::None);
  EXPECT_FALSE(AdSdk::Agent()->IsRewardedVideoAvailable());
  EXPECT_EQ(app->scene().Find("Canvas/AdBanner"), nullptr);

  { std::ofstream(dir.file(BuildSettings::kFileName)) << R"({"ads": "ready"})"; }
  Boot();
  // The second start must replace the mode that the first left in the static setting.
  EXPECT_TRUE(AdSdk::Agent()->IsRewardedVideoAvailable());
  ASSERT_NE(app->scene().Find("Canvas/AdBanner"), nullptr);
}

}  // namespace
}  // namespace sl
