// Balance formulas at their clamps, the scene data loader and the shipped
// balance file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "model/GameConst.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace sl {
namespace {

// Entry i of a test colour list: red carries the index, so entries are told apart.
Color Entry(int i) { return Color(static_cast<float>(i) / 100.0f, 0.5f, 0.5f, 1.0f); }
// Builds n entries whose red channel is their index over 100, so a test can tell from the returned
// colour which slot a lookup chose.
std::vector<Color> Entries(int n) {
  std::vector<Color> v;
  for (int i = 0; i < n; ++i) v.push_back(Entry(i));
  return v;
}

// Holds one GameConst in a live scene, filled with small round numbers so that caps are reached
// within a few levels and expected results can be worked out by hand. Changing a value here shifts
// the expected tables in the tests below.
class ModelConstTest : public ::testing::Test {
 protected:
  // Loads the scene first, then writes the fields directly, so these values do not pass through
  // the checks of LoadFromJson.
  void SetUp() override {
    auto& o = mScene.CreateObject("GameConst");
    c = &o.AddComponent<GameConst>();
    mScene.Load();
    c->CharMinScale = 0.5f, c->CharMaxScale = 1.0f, c->CharLevelScale = 0.2f;
    c->CharMinSpeed = 1.0f, c->CharMaxSpeed = 3.0f, c->CharLevelSpeed = 0.25f;
    c->CharMinHp = 10, c->CharMaxHp = 100, c->CharLevelHp = 10;
    c->CharMinAttack = 2, c->CharMaxAttack = 20, c->CharLevelAttack = 3;
    c->PlayerMinHp = 200, c->PlayerMaxHp = 400, c->PlayerLevelHp = 20;
    c->EnemyMinHp = 100;
    c->MinRoundTime = 10, c->MaxRoundTime = 20, c->UpgradeRoundTime = 1;
    c->WinTrophy = 20, c->FailTrophy = 4, c->WinCoin = 30, c->FailCoin = 3;
    // The two colour tables differ in length, 12 against 8, and the tile and shadow lookups treat
    // an index past the end differently.
    c->BlockColor = Entries(12);
    c->EnemySpawnProbility = {80, 70, 60};
    c->MapShadowColor = Entries(8);
  }

  Scene mScene;
  // Borrowed from mScene, which owns the component; it must not be used once that scene is gone.
  GameConst* c = nullptr;
};

TEST_F(ModelConstTest, RegistersItselfOnAwakeAndLeavesWithItsScene) {
  EXPECT_EQ(GameConst::Instance, c);
  {
    // The inner scope matters: the second scene is destroyed at its closing brace, before the last
    // check runs.
    Scene other;
    auto& second = other.CreateObject("Second").AddComponent<GameConst>();
    other.Load();
    EXPECT_EQ(GameConst::Instance, &second);
  }
  // The latest registration replaces the earlier one, and its departure leaves null. The first
  // component is not put back, although c still exists.
  EXPECT_EQ(GameConst::Instance, nullptr);
}

TEST_F(ModelConstTest, MapNamesAreFixed) {
  EXPECT_EQ(GameConst::MapNames,
            (std::array<std::string, 8>{"Beach", "Desert", "Camping", "Lawn", "West", "Skii", "Maple", "Farm"}));
}

TEST_F(ModelConstTest, TileColourClampsLowToFirstAndHighToNextToLast) {
  // Numbers count from 1, so number n takes entry n - 1: 2 gives 1 and 12 gives the last entry,
  // 11. Anything below 1 takes entry 0, while anything above 12 falls back to entry 10, so the
  // last colour is reached by its exact number only.
  const std::vector<std::pair<int, int>> cases = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {11, 10}, {12, 11}, {13, 10}, {99, 10}};
  for (auto [number, entry] : cases) EXPECT_EQ(c->GetColor(number), Entry(entry)) << "number " << number;
}

TEST_F(ModelConstTest, MapShadowColourClampsBothWays) {
  // Map indexes count from 0 and use the entry of the same index. Past the end they stay on the
  // last entry, 7, unlike the tile colours, which step back by one.
  const std::vector<std::pair<int, int>> cases = {{-3, 0}, {0, 0}, {5, 5}, {7, 7}, {8, 7}, {20, 7}};
  for (auto [map, entry] : cases) EXPECT_EQ(c->GetMapShadowColor(map), Entry(entry)) << "map " << map;
}

TEST_F(ModelConstTest, EnemySpawnChanceUsesLastEntryBeyondTableAndNeverDropsBelow30) {
  struct Case {
    int playCount, round, chance;
  };
  // The play count picks the entry, held at the last one, and the round is subtracted from it.
  // Play count 50 in round 4 gives 60 - 4 = 56; play count 2 in round 31 would give 29 and is
  // raised to 30.
  const std::vector<Case> cases = {{0, 1, 79}, {1, 1, 69}, {2, 1, 59}, {3, 1, 59}, {50, 4, 56},
                                   {0, 50, 30}, {0, 60, 30}, {2, 29, 31}, {2, 30, 30}, {2, 31, 30}};
  for (const auto& k : cases)
    EXPECT_EQ(c->GetEnemySpawnProbility(k.playCount, k.round), k.chance) << k.playCount << "," << k.round;
}

TEST_F(ModelConstTest, EnemyBaseGrowsFiftyAGameThenFollowsThePlayer) {
  struct Case {
    int playCount, level, hp;
  };
  // Up to play count 4 the result is 100 + 50 per game. From 5 on it is the larger of
  // GetPlayerHp(playCount / 5) and GetPlayerHp(level): count 30 gives level 6, so 200 + 6 * 20 =
  // 320, which beats the 220 of level 1. The changeover can lower the value, as 300 at count 4 and
  // 220 at count 5 show.
  const std::vector<Case> cases = {
      {0, 7, 100},   // first games ignore the player level
      {4, 7, 300},   // + 50 a game
      {5, 1, 220},   // GetPlayerHp(1) on both sides
      {5, 3, 260},   // the player's own base is the floor
      {30, 1, 320},  // grows one level per five games
      {50, 1, 400},  // capped
      {9, 20, 400},  // player capped too
  };
  for (const auto& k : cases) EXPECT_EQ(c->GetEnemyHp(k.playCount, k.level), k.hp) << k.playCount << "," << k.level;
}

TEST_F(ModelConstTest, PlayerBaseAndRoundTimeGrowWithLevelUpToTheirCaps) {
  // Level 1 already includes one step: 200 + 20 = 220. Level 10 lands exactly on the cap of 400.
  const std::vector<std::pair<int, int>> hp = {{1, 220}, {5, 300}, {10, 400}, {11, 400}};
  for (auto [level, v] : hp) EXPECT_EQ(c->GetPlayerHp(level), v) << level;
  // Here level 1 gets the bare minimum, because the step is multiplied by level - 1. The cap of 20
  // is therefore met at level 11, not 10.
  const std::vector<std::pair<int, int>> time = {{1, 10}, {2, 11}, {11, 20}, {12, 20}, {40, 20}};
  for (auto [level, v] : time) EXPECT_EQ(c->GetPlayerRoundTime(level), v) << level;
}

// Any 32-bit level or count, as a damaged store or ghost file may hold:
// the formulas reach their caps instead of wrapping, and a negative play
// count takes the table's first entry.
TEST_F(ModelConstTest, FormulasNeverWrapForAnyLevelOrCount) {
  EXPECT_EQ(c->GetPlayerHp(100'000'000), 400);
  // The uncapped product, 20 times INT32_MAX, is about 43 billion, so it has to be formed in a
  // wider type or capped before it is narrowed to 32 bits.
  EXPECT_EQ(c->GetPlayerHp(INT32_MAX), 400);
  EXPECT_EQ(c->GetPlayerRoundTime(INT32_MAX), 20);
  // The formula gives 10 + (INT32_MIN - 1). The bracket alone does not fit in 32 bits although the
  // final sum does, so the intermediate step needs the wider range too.
  EXPECT_EQ(c->GetPlayerRoundTime(INT32_MIN), INT32_MIN + 9);  // no floor in the formula, but no wrap either
  EXPECT_EQ(c->GetEnemyHp(INT32_MAX, INT32_MAX), 400);
  // A negative count stays in the early-games branch, where 100 + 50 * count falls far below the
  // 32-bit range and is held at its lower end.
  EXPECT_EQ(c->GetEnemyHp(INT32_MIN, 1), INT32_MIN);
  for (int playCount : {-1, -7, INT32_MIN}) EXPECT_EQ(c->GetEnemySpawnProbility(playCount, 1), 79) << playCount;
  // Subtracting the lowest round gives 80 + 2147483648, which is 81 more than INT32_MAX, so the
  // result is held at the top. There is a floor of 30 but no upper limit of 100.
  EXPECT_EQ(c->GetEnemySpawnProbility(0, INT32_MIN), INT32_MAX);
  EXPECT_EQ(c->GetEnemySpawnProbility(0, INT32_MAX), 30);
  const CharactorAttribute top = c->GetCharAttrbute(INT32_MAX);
  EXPECT_EQ(top.Hp, 100);
  EXPECT_EQ(top.Attack, 20);
  // The caps limit the top only. At the other end 10 + 10 * INT32_MIN is held at INT32_MIN rather
  // than at CharMinHp.
  const CharactorAttribute bottom = c->GetCharAttrbute(INT32_MIN);
  EXPECT_EQ(bottom.Hp, INT32_MIN);
  EXPECT_EQ(bottom.Attack, INT32_MIN);
}

// Each attribute is its minimum plus level times its step, cut at its own cap. At level 3 the
// scale would be 0.5 + 0.6 = 1.1 and is cut to 1.0, while speed 1.75, hit points 40 and attack 11
// are still growing.
TEST_F(ModelConstTest, SoldierAttributesCapEachOnItsOwn) {
  struct Case {
    int level;
    CharactorAttribute attr;
  };
  // Scale caps at level 3, speed at 8, hit points at 9, attack at 6; level 0 is the base.
  const std::vector<Case> cases = {
      {0, {0.5f, 1.0f, 10, 2}},  {1, {0.7f, 1.25f, 20, 5}}, {3, {1.0f, 1.75f, 40, 11}},
      {6, {1.0f, 2.5f, 70, 20}}, {9, {1.0f, 3.0f, 100, 20}}, {30, {1.0f, 3.0f, 100, 20}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    CharactorAttribute a = c->GetCharAttrbute(k.level);
    // Scale and speed are compared with a tolerance because steps such as 0.2 have no exact binary
    // form; the integer attributes must match exactly.
    EXPECT_FLOAT_EQ(a.Scale, k.attr.Scale);
    EXPECT_FLOAT_EQ(a.Speed, k.attr.Speed);
    EXPECT_EQ(a.Hp, k.attr.Hp);
    EXPECT_EQ(a.Attack, k.attr.Attack);
  }
}

// Draws enough prizes to meet both ends of each range.
TEST_F(ModelConstTest, PrizesCoverTheirRangesWithTheUpperBoundExcluded) {
  // A fixed seed makes the draws repeat from run to run, so the test cannot pass or fail by
  // chance.
  Random::InitState(7);
  struct Range {
    const char* name;
    std::function<int()> draw;
    int lo, hi;
  };
  // A win draws from the configured amount minus 5 up to, but not including, plus 5: 20 gives 15
  // to 24. A loss draws from 1 up to, but not including, the amount: 4 gives 1 to 3. That is why
  // the loader refuses a loss amount of 1, which would leave an empty range.
  const std::vector<Range> ranges = {
      {"win trophy", [&] { return c->GetPrizeTrophyCount(true); }, 15, 24},
      {"lost trophy", [&] { return c->GetPrizeTrophyCount(false); }, 1, 3},
      {"win coin", [&] { return c->GetPrizeCoinCount(true); }, 25, 34},
      {"lost coin", [&] { return c->GetPrizeCoinCount(false); }, 1, 2},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.name);
    // Both start far outside the expected prizes, so the first draw replaces them.
    int lo = 1 << 30, hi = -(1 << 30);
    for (int i = 0; i < 2000; ++i) {
      int v = r.draw();
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // Equality checks two things at once: no draw fell outside the range, and both ends were met.
    // The widest range has ten values, so 2000 draws are ample.
    EXPECT_EQ(lo, r.lo);
    EXPECT_EQ(hi, r.hi);
  }
}

// A complete, valid balance file that the bad-file cases spoil one field at a time.
nlohmann::json ValidData() {
  nlohmann::json d = {
      {"CharMinScale", 0.8},  {"CharMaxScale", 1.5},   {"CharLevelScale", 0.1}, {"CharMinSpeed", 2},
      {"CharMaxSpeed", 3.0},  {"CharLevelSpeed", 0.1}, {"CharWinSpeed", 5.0},   {"CharMinHp", 20},
      {"CharMaxHp", 300},     {"CharLevelHp", 15},     {"CharMinAttack", 4},    {"CharMaxAttack", 60},
      {"CharLevelAttack", 3}, {"PlayerMinHp", 200},    {"PlayerMaxHp", 600},    {"PlayerLevelHp", 20},
      {"EnemyMinHp", 100},    {"MinRoundTime", 10},    {"MaxRoundTime", 20},    {"UpgradeRoundTime", 1},
      {"WinTrophy", 20},      {"FailTrophy", 6},       {"WinCoin", 30},         {"FailCoin", 10},
      {"WinHardCount", 3},    {"MaxEnemySpawnPerSecond", 2}, {"AttackSqrDistance", 2.25},
      {"EnemySpawnProbility", {40, 50, 60}},
  };
  // Six digits leave the colour opaque, while the last pair of an eight-digit colour is its alpha.
  d["BlockColor"] = {"#F0E6DC", "#EEDDC2", "#F3B37A"};
  d["MapShadowColor"] = std::vector<std::string>(8, "#20202080");
  return d;
}

TEST_F(ModelConstTest, LoadsEveryFieldOfAValidFile) {
  // Starts with old text to show that a successful load clears the message.
  std::string error = "stale";
  ASSERT_TRUE(c->LoadFromJson(ValidData(), error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_FLOAT_EQ(c->CharMinSpeed, 2.0f);  // an integer is fine where a number is expected
  EXPECT_FLOAT_EQ(c->AttackSqrDistance, 2.25f);
  EXPECT_EQ(c->MaxEnemySpawnPerSecond, 2);
  EXPECT_EQ(c->WinHardCount, 3);
  EXPECT_EQ(c->EnemySpawnProbility, (std::vector<int>{40, 50, 60}));
  // The size has to be right before entry 2 is read, so a mismatch ends the test here.
  ASSERT_EQ(c->BlockColor.size(), 3u);
  EXPECT_EQ(c->BlockColor[2], Color(0xF3 / 255.0f, 0xB3 / 255.0f, 0x7A / 255.0f, 1.0f));
  EXPECT_FLOAT_EQ(c->MapShadowColor[0].a, 0x80 / 255.0f);
}

TEST_F(ModelConstTest, RejectsABadFileWithAMessageAndKeepsItsValues) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> spoil;
    const char* mentions;
  };
  // The limit cases sit just past their bounds, worked from ValidData: level 1 needs 20 + 15 = 35
  // hit points, so a cap of 34 fails; a scale of 0.8 + 0.1 needs 0.9, so 0.85 fails; a base of 200
  // + 20 needs 220, so 219 fails. WinTrophy 5 would start its range at 0.
  const std::vector<Case> cases = {
      {"not an object", [](nlohmann::json& d) { d = nlohmann::json::array({1, 2}); }, "object"},
      {"missing field", [](nlohmann::json& d) { d.erase("EnemyMinHp"); }, "EnemyMinHp"},
      {"text for an integer", [](nlohmann::json& d) { d["CharMaxHp"] = "300"; }, "CharMaxHp"},
      {"fraction for an integer", [](nlohmann::json& d) { d["WinCoin"] = 30.5; }, "WinCoin"},
      {"integer beyond 32 bits", [](nlohmann::json& d) { d["PlayerMaxHp"] = 5000000000LL; }, "PlayerMaxHp"},
      {"bool for a number", [](nlohmann::json& d) { d["CharWinSpeed"] = true; }, "CharWinSpeed"},
      {"colour list not a list", [](nlohmann::json& d) { d["BlockColor"] = "#FFFFFF"; }, "BlockColor"},
      {"malformed colour", [](nlohmann::json& d) { d["MapShadowColor"][3] = "#12345"; }, "MapShadowColor"},
      {"spawn chance not an integer", [](nlohmann::json& d) { d["EnemySpawnProbility"][1] = "x"; },
       "EnemySpawnProbility"},
      {"unknown field", [](nlohmann::json& d) { d["CharMaxHP"] = 3; }, "CharMaxHP"},
      {"one tile colour", [](nlohmann::json& d) { d["BlockColor"] = nlohmann::json::array({"#FFFFFF"}); }, "BlockColor"},
      {"seven shadow colours", [](nlohmann::json& d) { d["MapShadowColor"].erase(0); }, "MapShadowColor"},
      {"no spawn chance", [](nlohmann::json& d) { d["EnemySpawnProbility"] = nlohmann::json::array(); },
       "EnemySpawnProbility"},
      {"a loss that pays nothing", [](nlohmann::json& d) { d["FailTrophy"] = 1; }, "FailTrophy"},
      {"a coin loss that pays nothing", [](nlohmann::json& d) { d["FailCoin"] = 1; }, "FailCoin"},
      {"a win range below 1", [](nlohmann::json& d) { d["WinTrophy"] = 5; }, "WinTrophy"},
      {"no round time", [](nlohmann::json& d) { d["MinRoundTime"] = 0; }, "MinRoundTime"},
      {"round time cap below level 1", [](nlohmann::json& d) { d["MaxRoundTime"] = 9; }, "MaxRoundTime"},
      {"rounds longer than a ghost file may record", [](nlohmann::json& d) { d["MaxRoundTime"] = 1000; },
       "MaxRoundTime"},
      {"hit point cap below level 1", [](nlohmann::json& d) { d["CharMaxHp"] = 34; }, "CharMaxHp"},
      {"scale cap below level 1", [](nlohmann::json& d) { d["CharMaxScale"] = 0.85; }, "CharMaxScale"},
      {"base cap below level 1", [](nlohmann::json& d) { d["PlayerMaxHp"] = 219; }, "PlayerMaxHp"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh copy for each case keeps one spoiled field from hiding the effect of the next.
    nlohmann::json d = ValidData();
    k.spoil(d);
    std::string error;
    EXPECT_FALSE(c->LoadFromJson(d, error));
    // Finding the field's name in the message shows that the file was refused for the intended
    // reason and not for some other field.
    EXPECT_NE(error.find(k.mentions), std::string::npos) << error;
    EXPECT_EQ(c->EnemyMinHp, 100);  // nothing of the bad file was taken
    // ValidData has 3 tile colours and other spawn chances than the fixture, so a partly applied
    // file would show in these two lists.
    EXPECT_EQ(c->BlockColor.size(), 12u);
    EXPECT_EQ(c->EnemySpawnProbility, (std::vector<int>{80, 70, 60}));
  }
}

TEST_F(ModelConstTest, ShippedBalanceFileLoadsAndMeetsWhatTheGameNeeds) {
  // The build must define the asset directory as text. The test reads the real file from there, so
  // editing the balance can fail it without any code change.
  std::ifstream in(std::string(SWIPELEGION_SOURCE_ASSETS) + "/scene/GameConst.json");
  ASSERT_TRUE(in) << "assets/scene/GameConst.json is missing";
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // reports with a readable message.
  nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
  ASSERT_FALSE(data.is_discarded()) << "assets/scene/GameConst.json is not JSON";
  std::string error;
  ASSERT_TRUE(c->LoadFromJson(data, error)) << error;

  EXPECT_EQ(c->MapShadowColor.size(), 8u);
  EXPECT_GE(c->BlockColor.size(), 12u);
  EXPECT_GE(c->FailTrophy, 2);
  EXPECT_GE(c->FailCoin, 2);
  // A win range starts 5 below the configured amount, so this keeps the smallest win prize at 1 or
  // more.
  EXPECT_GE(c->WinTrophy - 5, 1);
  EXPECT_GE(c->WinCoin - 5, 1);
  // Every cap at least its level-1 value.
  CharactorAttribute one = c->GetCharAttrbute(1);
  // Comparing with the uncapped sum shows that the cap does not already cut the value at level 1.
  EXPECT_FLOAT_EQ(one.Scale, c->CharMinScale + c->CharLevelScale);
  EXPECT_FLOAT_EQ(one.Speed, c->CharMinSpeed + c->CharLevelSpeed);
  EXPECT_EQ(one.Hp, c->CharMinHp + c->CharLevelHp);
  EXPECT_EQ(one.Attack, c->CharMinAttack + c->CharLevelAttack);
  EXPECT_EQ(c->GetPlayerHp(1), c->PlayerMinHp + c->PlayerLevelHp);
  EXPECT_EQ(c->GetPlayerRoundTime(1), c->MinRoundTime);
  EXPECT_GT(c->MinRoundTime, 0);
  // Rounds of about 10 s that grow with the level, first games easier than later ones.
  EXPECT_LT(c->GetPlayerRoundTime(1), c->GetPlayerRoundTime(5));
  EXPECT_LE(c->GetEnemyHp(0, 1), c->GetPlayerHp(1));
  EXPECT_LE(c->EnemySpawnProbility.front(), c->EnemySpawnProbility.back());
  // GetEnemySpawnProbility raises results below 30 to 30, so a smaller entry would have no effect
  // of its own.
  for (int chance : c->EnemySpawnProbility) {
    EXPECT_GE(chance, 30);
    EXPECT_LE(chance, 99);
  }
  // Soldiers start out of each other's reach only if the reach is positive and modest.
  EXPECT_GT(c->AttackSqrDistance, 0.0f);
  EXPECT_GT(c->CharWinSpeed, c->CharMinSpeed);
  EXPECT_GE(c->WinHardCount, 1);
  EXPECT_GE(c->MaxEnemySpawnPerSecond, 1);
}

}  // namespace
}  // namespace sl
