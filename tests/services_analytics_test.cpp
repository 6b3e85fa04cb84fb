// Analytics as the game reports it: the events written to analytics.jsonl
// in the data folder by the local provider, for a started game (reports
// bound at start-up) and for odd parameter values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "core/GameEvent.h"
#include "model/Model.h"
#include "platform/AdSdk.h"
#include "platform/AnalyticsSdk.h"
#include "platform/Debug.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "services/BuildSettings.h"
#include "services/FirebaseManager.h"
#include "services/LocalAdProvider.h"
#include "services/LocalAnalyticsProvider.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// One analytics record as text. The default comparison covers all four fields, so whole lists of
// records can be compared at once.
struct Line {
  std::string name, param, value, time;
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument lookup in the type's own namespace and uses it to print
// readable records when a comparison fails.
void PrintTo(const Line& l, std::ostream* os) {
  *os << "{" << l.name << ", " << l.param << ", " << l.value << ", " << l.time << "}";
}

// Every line of the file must be one whole JSON object with the four texts.
std::vector<Line> ReadLines(const std::string& path) {
  std::vector<Line> out;
  std::istringstream in(test::ReadAll(path));
  std::string text;
  while (std::getline(in, text)) {
    // With exceptions turned off, broken text gives a discarded value that is not an object. It is
    // reported and skipped, and the remaining lines are still read.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.size() == 4) << "not a whole record: " << text;
    if (!j.is_object()) continue;
    Line l;
    for (auto [key, field] : {std::pair{"name", &l.name}, std::pair{"param", &l.param}, std::pair{"value", &l.value},
                              std::pair{"time", &l.time}}) {
      // The contains check has to come first, because indexing a constant object with a missing
      // key is undefined. A bad field is reported and left empty. With the size of 4 checked
      // above, these four keys also rule out extra ones.
      EXPECT_TRUE(j.contains(key) && j[key].is_string()) << key << " in " << text;
      if (j.contains(key) && j[key].is_string()) *field = j[key].get<std::string>();
    }
    out.push_back(l);
  }
  return out;
}

// The pinned clock's time as it appears in the records; it has to match the date given to
// DeviceClock in SetUp.
constexpr const char* kNow = "2026-12-23T15:00:00";

class AnalyticsTest : public ::testing::Test {
 protected:
  // Does not start the game, so a test can choose the ad mode before it calls Boot.
  void SetUp() override {
    for (const char* name : {BuildSettings::kAdAppKeyEnv, BuildSettings::kAdBannerIdEnv,
                             BuildSettings::kLeaderboardIdEnv, BuildSettings::kAdModeEnv})
      ::unsetenv(name);
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
  }
  void TearDown() override {
    // The game is destroyed before the providers are taken away and the clock is released.
    app.reset();
    AnalyticsSdk::Install(nullptr);
    AdSdk::Install(nullptr);
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    DeviceClock::Unpin();
  }
  void Boot() {
    // The old game must be gone before the shared state is reset and a new one is built. The
    // folder stays the same, so records from an earlier boot are still in the file.
    app.reset();
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 7, false}, error)) << error;
    app->Step();
  }
  std::vector<Line> Lines() { return ReadLines(dir.file(LocalAnalyticsProvider::kFileName)); }
  // Only the lines written since `from`.
  std::vector<Line> LinesFrom(size_t from) {
    auto all = Lines();
    // The start is limited to the list's length, so the range stays valid: with 5 lines, 3 gives
    // the last two and 9 gives none.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }

  test::TempDir dir;
  std::unique_ptr<GameApp> app;
};

TEST_F(AnalyticsTest, ShopAndMapVisitsExchangesWinsAndLossesAreWrittenExactly) {
  Boot();
  // Whatever the start itself wrote is left out by counting the lines first.
  const size_t start = Lines().size();
  FirebaseManager& fm = FirebaseManager::Instance();
  fm.OnOpenShop();
  fm.OnOpenMapShop();
  fm.OnBuyItem("trophy");
  fm.OnBuyItem("hp");
  GameEvent::GameSuccess();  // as the battle announces a won game
  GameEvent::GameFail();
  const std::vector<Line> expected = {
      {"shop", "shop_open", "normal_shop", kNow}, {"shop", "shop _open", "map_shop", kNow},
      {"shop", "buy_item", "trophy", kNow},       {"shop", "buy_item", "hp", kNow},
      {"level", "level_state", "pass", kNow},     {"level", "level_state", "fail", kNow},
  };
  EXPECT_EQ(LinesFrom(start), expected);
}

TEST_F(AnalyticsTest, AFailedAdStartIsReportedWithTheReason) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Fail);
  Boot();
  const std::vector<Line> expected = {{"ads", "ads_init", LocalAdProvider::kFailReason, kNow}};
  // Compares the whole file, so the failed ad start must also be the sole record the boot writes.
  EXPECT_EQ(Lines(), expected);

  // A good start reports nothing.
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  Boot();
  // The record from the first boot is still there. An unchanged list means the second, successful
  // boot added nothing.
  EXPECT_EQ(Lines(), expected);
}

TEST_F(AnalyticsTest, CollectionIsSwitchedOnWhenTheDependencyCheckCompletes) {
  Boot();
  auto* local = dynamic_cast<LocalAnalyticsProvider*>(AnalyticsSdk::Agent());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->path(), dir.file(LocalAnalyticsProvider::kFileName));
  // The check completes on its own time, so the test waits for it before asking; otherwise the
  // answer would depend on timing.
  local->WaitForDependencyCheck();
  EXPECT_TRUE(local->CollectionEnabled());
}

TEST_F(AnalyticsTest, StartingAgainBindsTheReportsOnceAndWritesToTheNewFolder) {
  Boot();
  FirebaseManager::Instance().BindingEvent();  // a second binding must not double the reports
  const size_t start = Lines().size();
  GameEvent::GameSuccess();
  EXPECT_EQ(LinesFrom(start).size(), 1u);

  test::TempDir other;
  // Repeats the steps of Boot by hand because that helper uses the fixture's folder, and this
  // start needs another one.
  app.reset();
  test::ResetGameState();
  app = std::make_unique<GameApp>();
  std::string error;
  ASSERT_TRUE(app->Boot(GameOptions{other.path(), 7, false}, error)) << error;
  app->Step();
  FirebaseManager::Instance().OnOpenShop();
  const std::vector<Line> expected = {{"shop", "shop_open", "normal_shop", kNow}};
  EXPECT_EQ(ReadLines(other.file(LocalAnalyticsProvider::kFileName)), expected);
  // The second folder is a local and ends with the test, while the game belongs to the fixture and
  // would outlive it, so the game is closed first.
  app.reset();
}

TEST(AnalyticsFileTest, OddValuesStayOneWholeLineEach) {
  test::TempDir dir;
  LocalAnalyticsProvider sdk(dir.file(LocalAnalyticsProvider::kFileName));
  // These values must come back unchanged. Quotes, backslashes and control characters need
  // escaping in JSON; an unescaped line break would split one record into two lines.
  const std::vector<std::string> values = {"", "say \"hi\"", "two\nlines", "back\\slash", "tab\there",
                                           "{\"json\": 1}", "trophée", std::string(4096, 'x')};
  for (const std::string& v : values) sdk.LogEvent("shop", "buy_item", v);
  // The byte 0xff cannot occur in UTF-8, so this value cannot come back unchanged and is kept out
  // of the list above. The space after it ends the hex escape, which would otherwise take in the
  // "b".
  sdk.LogEvent("shop", "buy_item", "bad \xff byte");
  const auto lines = ReadLines(sdk.path());
  // Eight values and the bad one must give nine lines, so none was split, merged or dropped.
  ASSERT_EQ(lines.size(), values.size() + 1);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(lines[i].value, values[i]);
  EXPECT_EQ(lines.back().value.rfind("bad ", 0), 0u) << "kept, with the bad byte replaced";
}

TEST(AnalyticsFileTest, AFileThatCannotBeWrittenIsReportedOnceAndNothingBreaks) {
  test::TempDir dir;
  LocalAnalyticsProvider sdk(dir.file("missing-folder/analytics.jsonl"));
  // Cleared after the provider is built, so the count covers the two LogEvent calls: both fail to
  // write, but a single message is expected.
  Debug::ClearHistory();
  sdk.LogEvent("shop", "shop_open", "normal_shop");
  sdk.LogEvent("shop", "shop_open", "normal_shop");
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history().back().find("cannot append"), std::string::npos);
}

}  // namespace
}  // namespace sl
