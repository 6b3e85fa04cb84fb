// Whole flows of the game as a player plays them, through the command line:
// scripted sessions of the built executable on a data folder, read back from
// the dumps they print and from the files they leave there (preferences, the
// log, analytics). Every script pins the clock at its top, so the start-up
// calendar follows it. A game is reproducible from its seed: it is first
// played on a copy of the folder, a step and a dump at a time, to find the
// step at which its result shows; then it is replayed up to that step with
// the steps under test after it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/DeviceClock.h"
#include "platform/Input.h"
#include "platform/HitArea.h"
#include "platform/RectTransform.h"
#include "render/SceneRenderer.h"
#include "tests/TestSupport.h"
#include "tests/ui_screen_fixture.h"

namespace sl {
namespace {

using nlohmann::json;

// A Wednesday afternoon; the start of every script.
constexpr const char* kClock = "clock 2026-12-23T15:00\n";
constexpr const char* kAnalyticsTime = "2026-12-23T15:00:00";
const int64_t kTodayMidnight = DeviceClock::FromCivil(2026, 12, 23);

struct Outcome {
  int code = -1;
  std::vector<json> dumps;
  std::string err;
};

std::vector<std::string> Screens(const json& dump) { return dump.at("screens").get<std::vector<std::string>>(); }
bool Shows(const json& dump, const std::string& screen) {
  std::vector<std::string> s = Screens(dump);
  return std::find(s.begin(), s.end(), screen) != s.end();
}
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One data folder and the scripted sessions played on it.
class Player {
 public:
  const std::string& dir() const { return mData.path(); }

  // preferences.json as a player's earlier runs left it.
  void Prepare(const json& ints, const json& strings = json::object()) const {
    json prefs = {{"format", "swipelegion-preferences"}, {"version", 1}, {"int", ints}, {"float", json::object()},
                  {"string", strings}};
    std::ofstream(mData.file("preferences.json")) << prefs.dump();
  }
  // A player past the first game who has signed in today, with `ints` on top.
  void PrepareReturning(json ints = json::object()) const {
    ints["firstgame"] = 0;
    ints["signcount"] = 1;
    Prepare(ints, {{"lastdailysignkey", std::to_string(kTodayMidnight)}});
  }
  // The same folder in another player, for a trial run.
  void CopyTo(const Player& other) const {
    std::filesystem::copy(dir(), other.dir(), std::filesystem::copy_options::recursive |
                                                  std::filesystem::copy_options::overwrite_existing);
  }

  // Runs the executable on the script, without service settings from the environment.
  Outcome Run(const std::string& script, uint64_t seed = 1) {
    const std::string file = mScripts.file("script" + std::to_string(++mRuns) + ".txt");
    std::ofstream(file) << script;
    const std::string cmd =
        "env -u SWIPELEGION_AD_MODE -u SWIPELEGION_AD_APP_KEY -u SWIPELEGION_AD_BANNER_ID "
        "-u SWIPELEGION_LEADERBOARD_ID " +
        std::string(SWIPELEGION_BINARY) + " --headless --seed " + std::to_string(seed) + " --data-dir " + dir() +
        " --script " + file + " 2>" + mScripts.file("err");
    Outcome r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    std::array<char, 1 << 16> buf;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = test::ReadAll(mScripts.file("err"));
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      json d = json::parse(line, nullptr, false);
      if (d.is_discarded()) ADD_FAILURE() << "not a dump: " << line;
      else r.dumps.push_back(std::move(d));
    }
    return r;
  }

  json Prefs() const { return json::parse(test::ReadAll(mData.file("preferences.json"))); }
  std::string Log() const { return test::ReadAll(mData.file("swipelegion.log")); }
  // Every line of analytics.jsonl, kept as written.
  std::vector<std::string> AnalyticsLines() const {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadAll(mData.file("analytics.jsonl")));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

 private:
  test::TempDir mData, mScripts;
  int mRuns = 0;
};

// How a game is played: a cycle of swipes, each followed by 0.2 s, or no
// swipe at all (1 s waits).
struct Moves {
  const char* name;
  std::vector<const char*> cycle;
};
const Moves kCorner{"up, left, down, right", {"up", "left", "down", "right"}};
const Moves kIdle{"no swipes", {}};
const Moves kLeftDown{"only left and down", {"left", "down"}};

struct Result {
  std::string script;  // up to and with the dump that first shows the result
  size_t dumps = 0;    // dumps the script prints
  json start;          // the dump as the game began
  json shown;          // the dump with the result
  bool won = false;
};

// Plays a game from the main menu on a copy of the player's folder: `head`
// (clock and ads lines), play, then steps with a dump each, until the result
// panel shows (the dim backdrop behind it) or 600 s of game time have passed.
std::optional<Result> FindResult(const Player& player, const std::string& head, const Moves& moves,
                                 uint64_t seed) {
  Result r;
  r.script = head + "tap UIRoot/Main/BtnPlay\nwait 0.5\ndump\n";
  std::vector<std::string> steps;
  if (moves.cycle.empty())
    steps.assign(600, "wait 1\ndump\n");
  else
    for (size_t i = 0; i < 2600; ++i) steps.push_back("swipe " + std::string(moves.cycle[i % moves.cycle.size()]) +
                                                     "\nwait 0.2\ndump\n");
  std::string all = r.script;
  for (const std::string& s : steps) all += s;
  Player trial;
  player.CopyTo(trial);
  Outcome o = trial.Run(all, seed);
  if (o.code != 0 || o.dumps.empty()) {
    ADD_FAILURE() << "trial run: " << o.err;
    return std::nullopt;
  }
  r.start = o.dumps[0];
  for (size_t i = 1; i < o.dumps.size(); ++i) {
    r.script += steps[i - 1];
    if (Shows(o.dumps[i], "Dim")) {
      r.dumps = i + 1;
      r.shown = o.dumps[i];
      r.won = r.shown["baseHp"]["enemy"].get<int>() <= 0;
      return r;
    }
  }
  return std::nullopt;
}

// The first of seeds 1 to 6 whose game ends as `won` says (any end if nullopt).
std::optional<Result> FindGame(const Player& player, const std::string& head, const Moves& moves,
                               std::optional<bool> won, uint64_t* seedOut) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    std::optional<Result> r = FindResult(player, head, moves, seed);
    if (r && (!won || r->won == *won)) {
      *seedOut = seed;
      return r;
    }
  }
  return std::nullopt;
}

// The prize ranges of the balance data: [low, high] for trophies and for coins.
struct PrizeRanges {
  int trophyLow, trophyHigh, coinLow, coinHigh;
};
PrizeRanges Prizes(bool won) {
  std::string text;
  EXPECT_TRUE(Assets::ReadText("scene/GameConst.json", text));
  json c = json::parse(text, nullptr, false);
  if (c.is_discarded()) return {0, -1, 0, -1};
  if (won) {
    const int t = c["WinTrophy"], k = c["WinCoin"];
    return {t - 5, t + 4, k - 5, k + 4};
  }
  return {1, c["FailTrophy"].get<int>() - 1, 1, c["FailCoin"].get<int>() - 1};
}

// The player's progress in a dump minus that in an earlier one.
struct Gain {
  int trophy, coin, level, mapsUnlocked;
};
Gain Between(const json& before, const json& after) {
  auto unlocked = [](const json& d) {
    int n = 0;
    for (const json& locked : d["player"]["mapLocked"]) n += locked.get<bool>() ? 0 : 1;
    return n;
  };
  const json& a = before["player"];
  const json& b = after["player"];
  return {b["trophy"].get<int>() - a["trophy"].get<int>(), b["coin"].get<int>() - a["coin"].get<int>(),
          b["level"].get<int>() - a["level"].get<int>(), unlocked(after) - unlocked(before)};
}

// A game restarted by the continue button: its first round runs on the game screen.
void ExpectNewGame(const json& d, int playCount) {
  EXPECT_TRUE(d["playing"].get<bool>()) << d;
  EXPECT_EQ(d["round"], 1);
  EXPECT_EQ(d["player"]["playCount"], playCount);
  EXPECT_TRUE(Shows(d, "Game"));
  EXPECT_FALSE(Shows(d, "Dim"));
}

// ---------------------------------------------------------------------------

TEST(E2EFirstRunTest, TutorialUnderTheCalendarThenTheFirstGameAndItsFirstSwipe) {
  Player p;
  // The calendar lies over the tutorial: its play control cannot be reached.
  Outcome blocked = p.Run(std::string(kClock) + "dump\ntap UIRoot/Tutorial/PlayBtn\n");
  EXPECT_EQ(blocked.code, 2);
  EXPECT_NE(blocked.err.find("cannot tap UIRoot/Tutorial/PlayBtn: covered by another object (Canvas/UIRoot/DailySign"),
            std::string::npos)
      << blocked.err;
  ASSERT_EQ(blocked.dumps.size(), 1u);
  EXPECT_EQ(Screens(blocked.dumps[0]), (std::vector<std::string>{"Main", "Hud", "Tutorial", "DailySign"}));

  Outcome first = p.Run(std::string(kClock) +
                        "tap UIRoot/DailySign/Panel/Days/Day1/Button\ndump\n"
                        "tap UIRoot/DailySign/Panel/BtnClose\ndump\n"
                        "tap UIRoot/Tutorial/PlayBtn\nwait 0.5\ndump\n"
                        "swipe up\ndump\n");
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(first.dumps.size(), 4u);
  const json& signedIn = first.dumps[0];
  EXPECT_EQ(signedIn["player"]["trophy"], 10);
  EXPECT_EQ(signedIn["player"]["signCount"], 1);
  EXPECT_EQ(signedIn["player"]["lastSignTicks"], kTodayMidnight);
  EXPECT_TRUE(Shows(signedIn, "DailySign"));
  EXPECT_EQ(Screens(first.dumps[1]), (std::vector<std::string>{"Main", "Hud", "Tutorial"}));
  const json& playing = first.dumps[2];
  EXPECT_EQ(Screens(playing), (std::vector<std::string>{"Game", "Hud", "Tutorial"}));
  EXPECT_TRUE(playing["playing"].get<bool>());
  EXPECT_EQ(playing["round"], 1);
  EXPECT_EQ(Screens(first.dumps[3]), (std::vector<std::string>{"Game", "Hud"}));  // the first swipe ends the hint

  // The cleared flag reached the file with the flush at the end of the run.
  json prefs = p.Prefs();
  EXPECT_EQ(prefs["int"]["firstgame"], 0);
  EXPECT_EQ(prefs["int"]["playertrophy"], 10);

  // Later the same day: no tutorial and no calendar.
  Outcome later = p.Run(std::string(kClock) + "dump\n");
  ASSERT_EQ(later.code, 0) << later.err;
  ASSERT_EQ(later.dumps.size(), 1u);
  EXPECT_EQ(Screens(later.dumps[0]), (std::vector<std::string>{"Main", "Hud"}));
  EXPECT_EQ(later.dumps[0]["player"]["trophy"], 10);
}

TEST(E2EGameTest, WonAndLostGamesPayAPrizeInTheirRangeAndContinueIntoTheNextGame) {
  struct Case {
    const Moves& moves;
    bool won;
  } cases[] = {{kCorner, true}, {kIdle, false}, {kLeftDown, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.moves.name) + (c.won ? ": won" : ": lost"));
    Player p;
    p.PrepareReturning();
    // Without videos the continue button shows with the result.
    const std::string head = std::string(kClock) + "ads none\n";
    uint64_t seed = 0;
    std::optional<Result> r = FindGame(p, head, c.moves, c.won, &seed);
    ASSERT_TRUE(r) << "no game of seeds 1 to 6 ended so";
    SCOPED_TRACE("seed " + std::to_string(seed));

    const json& shown = r->shown;
    EXPECT_FALSE(shown["playing"].get<bool>());
    EXPECT_EQ(Screens(shown), (std::vector<std::string>{"Game", "Dim", "Hud"}));
    EXPECT_EQ(shown["player"]["playCount"], 1);
    if (!c.won) {
      EXPECT_GT(shown["baseHp"]["enemy"].get<int>(), 0);
    }
    const Gain g = Between(r->start, shown);
    const PrizeRanges range = Prizes(c.won);
    EXPECT_TRUE((g.trophy == 0) != (g.coin == 0)) << g.trophy << " trophies, " << g.coin << " coins";
    if (g.trophy) {
      EXPECT_GE(g.trophy, range.trophyLow);
      EXPECT_LE(g.trophy, range.trophyHigh);
    } else {
      EXPECT_GE(g.coin, range.coinLow);
      EXPECT_LE(g.coin, range.coinHigh);
    }
    EXPECT_EQ(g.level, 0);

    // The same seed plays the same game; the continue button starts the next one at once.
    Outcome replay = p.Run(r->script + "tap UIRoot/Game/ContinueBtn\nwait 0.5\ndump\n", seed);
    ASSERT_EQ(replay.code, 0) << replay.err;
    ASSERT_EQ(replay.dumps.size(), r->dumps + 1);
    EXPECT_EQ(replay.dumps[r->dumps - 1], shown);
    ExpectNewGame(replay.dumps.back(), 2);
    json prefs = p.Prefs();
    EXPECT_EQ(prefs["int"]["playertrophy"], shown["player"]["trophy"]);
    EXPECT_EQ(prefs["int"]["playercoin"], shown["player"]["coin"]);
    EXPECT_EQ(prefs["int"]["playercount"], 2);
    std::vector<std::string> lines = p.AnalyticsLines();
    // The game's result, then the start of the next one.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(json::parse(lines[lines.size() - 2])["value"], c.won ? "pass" : "fail");
    EXPECT_EQ(json::parse(lines.back())["value"], "start");
  }
}

// Ads after a game's result, on one reproducible game of a returning player.
class E2EAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.PrepareReturning();
    std::optional<Result> found = FindGame(p, kClock, kCorner, std::nullopt, &seed);
    ASSERT_TRUE(found) << "no game of seeds 1 to 6 ended";
    game = *found;
  }
  // The game replayed on a fresh copy of the folder, then `tail`.
  Outcome Replay(const std::string& tail, Player& on) {
    p.CopyTo(on);
    return on.Run(game.script + tail, seed);
  }

  Player p;
  uint64_t seed = 0;
  Result game;
};

TEST_F(E2EAdsTest, AnOfferHoldsTheContinueButtonBackForFiveSecondsAndContinuingShowsAnInterstitial) {
  Player early, late;
  Outcome tooSoon = Replay("wait 4.5\ntap UIRoot/Game/ContinueBtn\n", early);
  EXPECT_EQ(tooSoon.code, 2);
  EXPECT_NE(tooSoon.err.find("cannot tap UIRoot/Game/ContinueBtn: the button is not active"), std::string::npos)
      << tooSoon.err;

  Outcome after = Replay("wait 5\ntap UIRoot/Game/ContinueBtn\nwait 0.1\ndump\ntap AdInterstitial/BtnClose\n", late);
  ASSERT_EQ(after.code, 0) << after.err;
  ExpectNewGame(after.dumps.back(), 2);
  const std::string log = late.Log();
  EXPECT_EQ(Count(log, "I got InterstitialAdOpenedEvent: DefaultInterstitial"), 1) << log;
  EXPECT_EQ(Count(log, "I got InterstitialAdClosedEvent: DefaultInterstitial"), 1) << log;
  EXPECT_EQ(Count(log, "RewardedVideoAdOpenedEvent"), 0) << log;
}

TEST_F(E2EAdsTest, AVideoWatchedToItsEndPaysTheOfferedKindAndContinuingShowsNoInterstitial) {
  Player watched, continued;
  const std::string video = "tap UIRoot/Game/RewardBtn\nwait 5.1\ntap AdRewarded/BtnClose\ndump\n";
  Outcome o = Replay(video, watched);
  ASSERT_EQ(o.code, 0) << o.err;
  const json& paid = o.dumps.back();
  const Gain g = Between(game.shown, paid);
  // Exactly one of the four offers was paid.
  const bool trophy = g.trophy == 20 && !g.coin && !g.level && !g.mapsUnlocked;
  const bool coin = g.coin == 20 && !g.trophy && !g.level && !g.mapsUnlocked;
  const bool hp = g.level == 1 && !g.trophy && !g.coin && !g.mapsUnlocked;
  const bool map = g.mapsUnlocked == 1 && !g.trophy && !g.coin && !g.level;
  EXPECT_EQ(trophy + coin + hp + map, 1) << paid["player"];
  EXPECT_EQ(Shows(paid, "MapReward"), map);
  if (map) {
    EXPECT_EQ(paid["player"]["mapIndex"], 1);
  }
  const std::string log = watched.Log();
  const size_t rewarded = log.find("I got RewardedVideoAdRewardedEvent: DefaultRewardedVideo");
  ASSERT_NE(rewarded, std::string::npos) << log;
  EXPECT_NE(log.find("I got RewardedVideoAdClosedEvent: DefaultRewardedVideo", rewarded), std::string::npos) << log;

  // The video counts as the ad of this result: no interstitial on continue.
  Outcome next = Replay(video + (map ? "tap UIRoot/MapReward/Panel/BtnClose\n" : "") +
                            "tap UIRoot/Game/ContinueBtn\nwait 0.1\ndump\n",
                        continued);
  ASSERT_EQ(next.code, 0) << next.err;
  ExpectNewGame(next.dumps.back(), 2);
  EXPECT_EQ(Count(continued.Log(), "InterstitialAdOpenedEvent"), 0) << continued.Log();
}

TEST_F(E2EAdsTest, AVideoClosedEarlyPaysNothingAndTheContinueButtonShowsAtOnce) {
  Player q;
  // Closed two seconds in, well before the offer's five seconds are over.
  Outcome o = Replay("tap UIRoot/Game/RewardBtn\nwait 2\ntap AdRewarded/BtnClose\ndump\n"
                     "tap UIRoot/Game/ContinueBtn\nwait 0.1\ndump\n",
                     q);
  ASSERT_EQ(o.code, 0) << o.err;
  ASSERT_EQ(o.dumps.size(), game.dumps + 2);
  EXPECT_EQ(o.dumps[game.dumps]["player"], game.shown["player"]);
  ExpectNewGame(o.dumps.back(), 2);
  const std::string log = q.Log();
  EXPECT_EQ(Count(log, "I got RewardedVideoAdClosedEvent: DefaultRewardedVideo"), 1) << log;
  EXPECT_EQ(Count(log, "RewardedVideoAdRewardedEvent"), 0) << log;
  EXPECT_EQ(Count(log, "InterstitialAdOpenedEvent"), 0) << log;
}

TEST(E2EAdsNoneTest, WithoutAdsTheContinueButtonShowsAtOnceAndNoVideoIsOffered) {
  Player p;
  p.PrepareReturning();
  const std::string head = std::string(kClock) + "ads none\n";
  uint64_t seed = 0;
  std::optional<Result> r = FindGame(p, head, kCorner, std::nullopt, &seed);
  ASSERT_TRUE(r);
  Player noOffer, continued;
  p.CopyTo(noOffer);
  Outcome reward = noOffer.Run(r->script + "tap UIRoot/Game/RewardBtn\n", seed);
  EXPECT_EQ(reward.code, 2);
  EXPECT_NE(reward.err.find("cannot tap UIRoot/Game/RewardBtn: the button is not active"), std::string::npos)
      << reward.err;
  p.CopyTo(continued);
  Outcome o = continued.Run(r->script + "tap UIRoot/Game/ContinueBtn\nwait 0.1\ndump\n", seed);
  ASSERT_EQ(o.code, 0) << o.err;
  ExpectNewGame(o.dumps.back(), 2);
  const std::string log = continued.Log();
  EXPECT_NE(log.find("ads: local provider, mode none"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "InterstitialAdOpenedEvent"), 0) << log;
  EXPECT_EQ(Count(log, "RewardedVideoAdOpenedEvent"), 0) << log;
}

TEST(E2ESignInTest, AWeekOfStartsOnSetDatesPaysEachDayOnceAndTheSeventhAMap) {
  struct Day {
    const char* date;    // the run's clock, Monday to Sunday
    const char* claim;   // the control that claims the day
    Gain gain;
  } week[] = {
      {"2026-12-21T10:00", "Days/Day1/Button", {10, 0, 0, 0}},
      {"2026-12-22T10:00", "Days/Day2/Button", {0, 20, 0, 0}},
      {"2026-12-23T10:00", "Days/Day3/Button", {0, 0, 1, 0}},
      {"2026-12-24T10:00", "Days/Day4/Button", {30, 0, 0, 0}},
      {"2026-12-25T10:00", "Days/Day5/Button", {0, 40, 0, 0}},
      {"2026-12-26T10:00", "Days/Day6/Button", {0, 0, 1, 0}},
      {"2026-12-27T10:00", "Days/Day7/BtnDay7Sign", {0, 0, 0, 1}},
  };
  Player p;
  for (int i = 0; i < 7; ++i) {
    const Day& day = week[i];
    SCOPED_TRACE(day.date);
    // The next cell tapped the same day pays nothing.
    const std::string again =
        i < 6 ? "tap UIRoot/DailySign/Panel/Days/Day" + std::to_string(i + 2) + "/Button\ndump\n" : "";
    Outcome o = p.Run(std::string("clock ") + day.date + "\ndump\ntap UIRoot/DailySign/Panel/" + day.claim +
                      "\ndump\n" + again);
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), i < 6 ? 3u : 2u);
    const json& before = o.dumps[0];
    EXPECT_TRUE(Shows(before, "DailySign"));  // a new day opens the calendar at start-up
    EXPECT_EQ(before["player"]["signCount"], i);
    const json& after = o.dumps[1];
    const Gain g = Between(before, after);
    EXPECT_EQ(g.trophy, day.gain.trophy);
    EXPECT_EQ(g.coin, day.gain.coin);
    EXPECT_EQ(g.level, day.gain.level);
    EXPECT_EQ(g.mapsUnlocked, day.gain.mapsUnlocked);
    EXPECT_EQ(after["player"]["signCount"], i + 1);
    EXPECT_EQ(after["player"]["lastSignTicks"], *DeviceClock::Parse(day.date) / DeviceClock::kTicksPerDay *
                                                    DeviceClock::kTicksPerDay);
    if (i < 6) {
      EXPECT_EQ(o.dumps[2]["player"], after["player"]);
    }
  }
  // The seventh day unlocked and selected the first locked map and announced it.
  json prefs = p.Prefs();
  EXPECT_EQ(prefs["int"]["maplockstate1"], 0);
  EXPECT_EQ(prefs["int"]["maplockstate2"], 1);
  EXPECT_EQ(prefs["int"]["mapindex"], 1);
  EXPECT_EQ(prefs["int"]["lastunlockmap"], 1);
  EXPECT_EQ(prefs["int"]["playertrophy"], 40);
  EXPECT_EQ(prefs["int"]["playercoin"], 60);
  EXPECT_EQ(prefs["int"]["playerlevel"], 3);

  Outcome sunday = p.Run("clock 2026-12-27T22:00\ndump\n");
  ASSERT_EQ(sunday.code, 0) << sunday.err;
  EXPECT_FALSE(Shows(sunday.dumps.at(0), "DailySign"));
  // The Monday after starts a new week at its first day.
  Outcome monday = p.Run("clock 2026-12-28T08:00\ndump\ntap UIRoot/DailySign/Panel/Days/Day1/Button\ndump\n");
  ASSERT_EQ(monday.code, 0) << monday.err;
  ASSERT_EQ(monday.dumps.size(), 2u);
  EXPECT_TRUE(Shows(monday.dumps[0], "DailySign"));
  EXPECT_EQ(monday.dumps[0]["player"]["signCount"], 0);
  EXPECT_EQ(Between(monday.dumps[0], monday.dumps[1]).trophy, 10);
}

TEST(E2ESignInTest, TheDaySeenAtStartUpIsTheScriptsClock) {
  // Signed in on a day long past by the system clock: the clock line at the
  // top decides both the calendar at start-up and the week's count.
  Player p;
  p.Prepare({{"firstgame", 0}, {"signcount", 3}},
            {{"lastdailysignkey", std::to_string(DeviceClock::FromCivil(2026, 6, 10))}});
  Outcome o = p.Run("clock 2026-06-10T20:00\nads fail\ndump\n");
  ASSERT_EQ(o.code, 0) << o.err;
  ASSERT_EQ(o.dumps.size(), 1u);
  EXPECT_EQ(Screens(o.dumps[0]), (std::vector<std::string>{"Main", "Hud"}));
  EXPECT_EQ(o.dumps[0]["player"]["signCount"], 3);
  // The ad mode line reached the ad service's start too.
  EXPECT_NE(p.Log().find("AdsManager Init Fail! Reason Local ad provider is set to fail"), std::string::npos)
      << p.Log();
  std::vector<std::string> lines = p.AnalyticsLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(json::parse(lines[0]),
            (json{{"name", "ads"}, {"param", "ads_init"}, {"value", "Local ad provider is set to fail"},
                  {"time", "2026-06-10T20:00:00"}}));
}

TEST(E2EHudTest, TheToastLastsASecondFromItsLatestRequestAndTheBarOutlivesCloseAll) {
  Player p;
  p.PrepareReturning();
  Outcome o = p.Run(std::string(kClock) +
                    // The leaderboard opens over the bar with its toast; a second request restarts the second.
                    "tap UIRoot/Hud/BtnTrophy\ndump\n"
                    "wait 0.5\ntap Leaderboard/Panel/BtnClose\n"
                    "tap UIRoot/Hud/BtnTrophy\ntap Leaderboard/Panel/BtnClose\n"
                    "wait 0.85\ndump\nwait 0.15\ndump\n"
                    // Shop, map, the map again (back to the menu), the map, its close.
                    "tap UIRoot/Hud/BtnShop\ndump\n"
                    "tap UIRoot/Hud/BtnMap\ndump\n"
                    "tap UIRoot/Hud/BtnMap\ndump\n"
                    "tap UIRoot/Hud/BtnMap\ndump\n"
                    "tap UIRoot/Map/Panel/BtnClose\ndump\n"
                    // During a game the shop and map buttons are dead.
                    "tap UIRoot/Main/BtnPlay\ntap UIRoot/Hud/BtnShop\ntap UIRoot/Hud/BtnMap\ndump\n");
  ASSERT_EQ(o.code, 0) << o.err;
  ASSERT_EQ(o.dumps.size(), 9u);
  EXPECT_TRUE(Shows(o.dumps[0], "Toast"));
  EXPECT_EQ(o.dumps[0]["toast"], "Request Leaderboard!");
  EXPECT_TRUE(Shows(o.dumps[1], "Toast"));  // 1.4 s after the first request, 0.9 s after the second
  EXPECT_FALSE(Shows(o.dumps[2], "Toast"));
  using V = std::vector<std::string>;
  EXPECT_EQ(Screens(o.dumps[3]), (V{"Shop", "Dim", "Hud"}));
  EXPECT_EQ(Screens(o.dumps[4]), (V{"Dim", "Map", "Hud"}));
  EXPECT_EQ(Screens(o.dumps[5]), (V{"Main", "Hud"}));
  EXPECT_EQ(Screens(o.dumps[6]), (V{"Dim", "Map", "Hud"}));
  EXPECT_EQ(Screens(o.dumps[7]), (V{"Main", "Hud"}));
  EXPECT_EQ(Screens(o.dumps[8]), (V{"Game", "Hud"}));
  EXPECT_TRUE(o.dumps[8]["playing"].get<bool>());
}

TEST(E2EAnalyticsTest, ShopAndMapVisitsAnExchangeAWinAndALossAreWrittenInOrder) {
  Player p;
  p.PrepareReturning({{"playercoin", 500}});
  Outcome visits = p.Run(std::string(kClock) +
                         "tap UIRoot/Hud/BtnShop\ntap UIRoot/Shop/Panel/ExchangeTrophy/BtnExchange\n"
                         "tap UIRoot/Shop/Panel/BtnClose\ntap UIRoot/Hud/BtnMap\ntap UIRoot/Map/Panel/BtnClose\n");
  ASSERT_EQ(visits.code, 0) << visits.err;
  const std::string head = std::string(kClock) + "ads none\n";
  for (bool won : {true, false}) {
    uint64_t seed = 0;
    std::optional<Result> r = FindGame(p, head, won ? kCorner : kIdle, won, &seed);
    ASSERT_TRUE(r) << (won ? "no won game" : "no lost game");
    ASSERT_EQ(p.Run(r->script, seed).code, 0);
  }
  const std::vector<std::string> lines = p.AnalyticsLines();
  const json expected[] = {
      {{"name", "shop"}, {"param", "shop_open"}, {"value", "normal_shop"}},
      {{"name", "shop"}, {"param", "buy_item"}, {"value", "trophy"}},
      {{"name", "shop"}, {"param", "shop _open"}, {"value", "map_shop"}},
      {{"name", "level"}, {"param", "level_state"}, {"value", "start"}},
      {{"name", "level"}, {"param", "level_state"}, {"value", "pass"}},
      {{"name", "level"}, {"param", "level_state"}, {"value", "start"}},
      {{"name", "level"}, {"param", "level_state"}, {"value", "fail"}},
  };
  ASSERT_EQ(lines.size(), std::size(expected)) << test::ReadAll(p.dir() + "/analytics.jsonl");
  for (size_t i = 0; i < lines.size(); ++i) {
    json e = expected[i];
    e["time"] = kAnalyticsTime;
    EXPECT_EQ(json::parse(lines[i]), e) << lines[i];
    EXPECT_EQ(lines[i].rfind("{\"name\":", 0), 0u) << lines[i];
  }
}

TEST(E2EPrepaidTest, AMapUnlocksForTwoHundredTrophiesAfterTheQuestionAndNotForOneNinetyNine) {
  struct Case {
    int trophies;
    bool unlocks;
  } cases[] = {{200, true}, {199, false}, {1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trophies);
    Player p;
    p.PrepareReturning({{"playertrophy", c.trophies}});
    Outcome o = p.Run(std::string(kClock) +
                      "tap UIRoot/Hud/BtnMap\ntap UIRoot/Map/Panel/Cells/Cell1\ntap UIRoot/Map/Panel/BtnUnlock\ndump\n"
                      "tap UIRoot/MessageBox/Panel/ConfirmBtn\ndump\n");
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 2u);
    EXPECT_TRUE(Shows(o.dumps[0], "MessageBox"));
    EXPECT_EQ(o.dumps[0]["messageBox"]["title"], "UNLOCK MAP");
    EXPECT_EQ(o.dumps[0]["messageBox"]["content"], "Sure to use <color=#FD9744>200 trophy</color> to unlock map?");
    const json& after = o.dumps[1];
    EXPECT_FALSE(Shows(after, "MessageBox"));
    EXPECT_EQ(after["player"]["trophy"], c.unlocks ? c.trophies - 200 : c.trophies);
    EXPECT_EQ(after["player"]["mapLocked"][1], !c.unlocks);
    EXPECT_EQ(after["player"]["mapIndex"], c.unlocks ? 1 : 0);
    EXPECT_EQ(Shows(after, "Toast"), !c.unlocks);
    if (!c.unlocks) {
      EXPECT_EQ(after["toast"], "Trophy not enough!");
    }
    json prefs = p.Prefs();
    EXPECT_EQ(prefs["int"]["playertrophy"], after["player"]["trophy"]);
    EXPECT_EQ(prefs["int"]["maplockstate1"], c.unlocks ? 0 : 1);
  }
}

TEST(E2EPrepaidTest, ShopExchangesTakeFiveHundredCoinsAndAreRefusedBelowThat) {
  struct Case {
    int coins;
    const char* exchange;
    Gain gain;       // trophies, coins, level
    int exchanges;   // of two presses, how many went through
  } cases[] = {
      {500, "ExchangeTrophy", {500, -500, 0, 0}, 1},
      {499, "ExchangeTrophy", {0, 0, 0, 0}, 0},
      {1000, "ExchangeTrophy", {1000, -1000, 0, 0}, 2},
      {500, "ExchangeHp", {0, -500, 2, 0}, 1},
      {499, "ExchangeHp", {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.coins) + " coins, " + c.exchange);
    Player p;
    p.PrepareReturning({{"playercoin", c.coins}});
    const std::string tap = std::string("tap UIRoot/Shop/Panel/") + c.exchange + "/BtnExchange\n";
    Outcome o = p.Run(std::string(kClock) + "dump\ntap UIRoot/Hud/BtnShop\n" + tap + tap + "dump\n");
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 2u);
    const Gain g = Between(o.dumps[0], o.dumps[1]);
    EXPECT_EQ(g.trophy, c.gain.trophy);
    EXPECT_EQ(g.coin, c.gain.coin);
    EXPECT_EQ(g.level, c.gain.level);
    // Only the press that found too few coins shows the toast.
    EXPECT_EQ(Shows(o.dumps[1], "Toast"), c.exchanges < 2);
    if (c.exchanges < 2) {
      EXPECT_EQ(o.dumps[1]["toast"], "Coin not enough!");
    }
    json prefs = p.Prefs();
    EXPECT_EQ(prefs["int"]["playercoin"], o.dumps[1]["player"]["coin"]);
    EXPECT_EQ(prefs["int"]["playertrophy"], o.dumps[1]["player"]["trophy"]);
    EXPECT_EQ(prefs["int"]["playerlevel"], o.dumps[1]["player"]["level"]);
    const std::string item = std::string("\"buy_item\",\"value\":\"") +
                             (std::string(c.exchange) == "ExchangeHp" ? "hp" : "trophy") + "\"";
    EXPECT_EQ(Count(test::ReadAll(p.dir() + "/analytics.jsonl"), item), c.exchanges);
  }
}

// The toast over the leaderboard pop-up, in the booted game as the renderer draws it.
class ToastOverLeaderboardTest : public test::UIScreenTest {};

TEST_F(ToastOverLeaderboardTest, TheToastIsDrawnOverTheLeaderboardAndLetsItsTapsThrough) {
  BootReturningPlayer();
  Tap("UIRoot/Hud/BtnTrophy");
  Step();
  ASSERT_TRUE(Shown(UIBoxType::Toast));
  GameObject* board = app->scene().Find("Canvas/Leaderboard");
  ASSERT_TRUE(board && board->activeInHierarchy());

  render::SceneRenderer renderer;
  render::DrawList list;
  renderer.Build(app->scene(), {720, 1280}, list);
  auto textAt = [&](const std::string& text) {
    for (uint32_t i = renderer.sections().uiBegin; i < renderer.sections().uiEnd; ++i) {
      const render::DrawCmd& cmd = list.cmds[i];
      if (cmd.type != render::CmdType::Text) continue;
      std::string s;
      for (uint32_t r = 0; r < cmd.count; ++r) s += list.runs[cmd.first + r].text;
      if (s == text) return static_cast<int>(i);
    }
    return -1;
  };
  const int toast = textAt("Request Leaderboard!");
  const int title = textAt("Leaderboard");
  const int empty = textAt("No trophies posted yet");
  ASSERT_GE(toast, 0);
  ASSERT_GE(title, 0);
  EXPECT_GT(toast, title);
  EXPECT_GT(toast, empty);
  // The toast sits on the board's panel, so the order is what shows.
  const Rect panel = Get("Leaderboard/Panel").GetComponent<RectTransform>()->WorldRect();
  const Vector2 centre = Get("UIRoot/Toast/Bg/Tips").GetComponent<RectTransform>()->WorldCenter();
  EXPECT_TRUE(panel.Contains(centre));
  // It takes no taps: a touch on it reaches the leaderboard below.
  HitArea* hit = Input::Raycast(centre);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->gameObject().path().rfind("Canvas/Leaderboard", 0), 0u) << hit->gameObject().path();
}

}  // namespace
}  // namespace sl
