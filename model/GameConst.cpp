/*
 * Loads the balance numbers from JSON and computes levels, rewards and enemy strength from them.
 * LoadFromJson builds two complete sets, the common one and one with the link board's overrides,
 * checks both through Read and keeps them as text; UseBoardBalance later parses the wanted set
 * back into the fields. Read is driven by the field tables below and goes through a scratch object
 * and CheckConstraints before it touches the live values. The getters index the lists without
 * testing for emptiness, so they depend on a load having succeeded.
 */
#include "model/GameConst.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Random.h"

namespace sl {
namespace {

// Pairs a JSON name with a pointer to the member it fills. One table row is enough for a field to
// be recognised, required, read and copied, so adding a row also makes the field mandatory in the
// data.
struct FloatField {
  const char* name;
  float GameConst::*member;
};
struct IntField {
  const char* name;
  int GameConst::*member;
};
struct ColorListField {
  const char* name;
  std::vector<Color> GameConst::*member;
};

constexpr FloatField kFloatFields[] = {
    {"CharMinScale", &GameConst::CharMinScale},   {"CharMaxScale", &GameConst::CharMaxScale},
    {"CharLevelScale", &GameConst::CharLevelScale}, {"CharMinSpeed", &GameConst::CharMinSpeed},
    {"CharMaxSpeed", &GameConst::CharMaxSpeed},   {"CharLevelSpeed", &GameConst::CharLevelSpeed},
    {"CharWinSpeed", &GameConst::CharWinSpeed},   {"AttackSqrDistance", &GameConst::AttackSqrDistance},
};

constexpr IntField kIntFields[] = {
    {"CharMinHp", &GameConst::CharMinHp},
    {"CharMaxHp", &GameConst::CharMaxHp},
    {"CharLevelHp", &GameConst::CharLevelHp},
    {"CharMinAttack", &GameConst::CharMinAttack},
    {"CharMaxAttack", &GameConst::CharMaxAttack},
    {"CharLevelAttack", &GameConst::CharLevelAttack},
    {"PlayerMinHp", &GameConst::PlayerMinHp},
    {"PlayerMaxHp", &GameConst::PlayerMaxHp},
    {"PlayerLevelHp", &GameConst::PlayerLevelHp},
    {"EnemyMinHp", &GameConst::EnemyMinHp},
    {"MinRoundTime", &GameConst::MinRoundTime},
    {"MaxRoundTime", &GameConst::MaxRoundTime},
    {"UpgradeRoundTime", &GameConst::UpgradeRoundTime},
    {"WinTrophy", &GameConst::WinTrophy},
    {"FailTrophy", &GameConst::FailTrophy},
    {"WinCoin", &GameConst::WinCoin},
    {"FailCoin", &GameConst::FailCoin},
    {"WinHardCount", &GameConst::WinHardCount},
    {"MaxEnemySpawnPerSecond", &GameConst::MaxEnemySpawnPerSecond},
};

constexpr ColorListField kColorListFields[] = {
    {"BlockColor", &GameConst::BlockColor},
    {"MapShadowColor", &GameConst::MapShadowColor},
};

constexpr const char* kSpawnField = "EnemySpawnProbility";
// The link board's own values of the balance numbers, over the common ones.
constexpr const char* kLinkBoardField = "LinkBoard";

// The link board's own key is deliberately not known here, so LoadFromJson has to erase it before
// calling Read.
bool IsKnownField(const std::string& key) {
  for (auto& f : kFloatFields)
    if (key == f.name) return true;
  for (auto& f : kIntFields)
    if (key == f.name) return true;
  for (auto& f : kColorListFields)
    if (key == f.name) return true;
  return key == kSpawnField;
}

bool ReadInt(const nlohmann::json& v, int& out) {
  if (!v.is_number_integer()) return false;
  // Unsigned values are compared as unsigned first, because one above the int64 range would turn
  // negative in the signed read and could slip past the limits. A number written as 3.0 is not an
  // integer here and is refused.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  } else {
    int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
  }
  out = static_cast<int>(v.get<int64_t>());
  return true;
}

bool ReadFloat(const nlohmann::json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  // Written as a negated range test so that NaN, for which every comparison is false, is refused
  // too. The test must come before the cast, since a double outside float's range has no defined
  // conversion.
  if (!(d >= -std::numeric_limits<float>::max() && d <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The formulas work in 64 bits, so no stored level or count can wrap them,
// and hand back the nearest 32-bit value.
int Saturate(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// What the formulas and their callers need of the values; empty when all is well.
std::string CheckConstraints(const GameConst& c) {
  // GetColor falls back to index length - 2 for levels past the list, which needs two entries.
  if (c.BlockColor.size() < 2) return "\"BlockColor\" needs at least 2 colours";
  if (c.MapShadowColor.size() != GameConst::MapNames.size())
    return "\"MapShadowColor\" needs one colour per map (" + std::to_string(GameConst::MapNames.size()) + ")";
  if (c.EnemySpawnProbility.empty()) return "\"EnemySpawnProbility\" needs at least 1 entry";
  // The upper bound of Random::Range is exclusive for integers, so 2 is the smallest value that
  // leaves Range(1, FailTrophy) a result. For a win, 6 keeps the lower bound, WinTrophy - 5, at 1
  // or more. The coin limits follow the same reasoning.
  if (c.FailTrophy < 2) return "\"FailTrophy\" must be at least 2";
  if (c.FailCoin < 2) return "\"FailCoin\" must be at least 2";
  if (c.WinTrophy < 6) return "\"WinTrophy\" must be at least 6";
  if (c.WinCoin < 6) return "\"WinCoin\" must be at least 6";
  if (c.MinRoundTime < 1) return "\"MinRoundTime\" must be at least 1";
  if (c.UpgradeRoundTime < 0) return "\"UpgradeRoundTime\" must not be negative";
  // Every cap at least its level-1 value.
  if (c.CharMaxScale < c.CharMinScale + c.CharLevelScale)
    return "\"CharMaxScale\" is below the level-1 scale";
  if (c.CharMaxSpeed < c.CharMinSpeed + c.CharLevelSpeed)
    return "\"CharMaxSpeed\" is below the level-1 speed";
  // One operand is widened before the addition, so two large 32-bit values cannot overflow while
  // being checked.
  if (static_cast<int64_t>(c.CharMaxHp) < static_cast<int64_t>(c.CharMinHp) + c.CharLevelHp)
    return "\"CharMaxHp\" is below the level-1 hit points";
  if (static_cast<int64_t>(c.CharMaxAttack) < static_cast<int64_t>(c.CharMinAttack) + c.CharLevelAttack)
    return "\"CharMaxAttack\" is below the level-1 attack";
  if (static_cast<int64_t>(c.PlayerMaxHp) < static_cast<int64_t>(c.PlayerMinHp) + c.PlayerLevelHp)
    return "\"PlayerMaxHp\" is below the level-1 base hit points";
  if (c.MaxRoundTime < c.MinRoundTime) return "\"MaxRoundTime\" is below \"MinRoundTime\"";
  if (c.MaxRoundTime > GameConst::kMaxRoundTimeLimit)
    return "\"MaxRoundTime\" must be at most " + std::to_string(GameConst::kMaxRoundTimeLimit);
  return {};
}

}  // namespace

GameConst::~GameConst() {
  // Read and LoadFromJson destroy temporary GameConst objects; the comparison keeps those from
  // clearing the pointer to the live one.
  if (Instance == this) Instance = nullptr;
}

// Each value grows linearly with the level up to its cap: a minimum of 10 with a step of 5 gives
// 25 at level 3, or 20 if the cap is 20. The result is also left in mAttr, so the method cannot be
// const.
CharactorAttribute GameConst::GetCharAttrbute(int nLevel) {
  const float level = static_cast<float>(nLevel);
  mAttr.Scale = std::min(CharMinScale + CharLevelScale * level, CharMaxScale);
  mAttr.Speed = std::min(CharMinSpeed + CharLevelSpeed * level, CharMaxSpeed);
  mAttr.Hp = Saturate(std::min<int64_t>(CharMinHp + int64_t{CharLevelHp} * nLevel, CharMaxHp));
  mAttr.Attack = Saturate(std::min<int64_t>(CharMinAttack + int64_t{CharLevelAttack} * nLevel, CharMaxAttack));
  return mAttr;
}

int GameConst::GetPlayerHp(int nPlayerLevel) const {
  return Saturate(std::min<int64_t>(PlayerMaxHp, PlayerMinHp + int64_t{PlayerLevelHp} * nPlayerLevel));
}

int GameConst::GetPlayerRoundTime(int nPlayerLevel) const {
  // Level 1 gets exactly MinRoundTime, unlike hit points, where level 1 already includes one step.
  // With 30 and a step of 5, level 3 lasts 40, unless MaxRoundTime is lower.
  return Saturate(std::min<int64_t>(MinRoundTime + int64_t{UpgradeRoundTime} * (int64_t{nPlayerLevel} - 1), MaxRoundTime));
}

Color GameConst::GetColor(int nNumber) const {
  // Levels below 1 use the first colour. With 10 colours, level 10 reads index 9, while level 11
  // becomes 9 and reads index 8.
  int n = nNumber > 1 ? nNumber : 1;
  const int length = static_cast<int>(BlockColor.size());
  if (n > length) n = length - 1;
  return BlockColor[static_cast<size_t>(n - 1)];
}

int GameConst::GetEnemyHp(int nPlayCount, int nPlayerLevel) const {
  // Play counts 0 to 4 add 0 to 200 points and ignore the player's level. After that, integer
  // division gives level 1 for counts 5 to 9 and level 2 for 10 to 14.
  if (nPlayCount <= 4) return Saturate(EnemyMinHp + int64_t{50} * nPlayCount);
  // From the sixth game the enemy grows one level per five games, never below the player.
  return std::max(GetPlayerHp(nPlayerLevel), GetPlayerHp(nPlayCount / 5));
}

int GameConst::GetEnemySpawnProbility(int nPlayCount, int nRound) const {
  const int length = static_cast<int>(EnemySpawnProbility.size());
  // Counts beyond the list use its last entry. Each round takes one off, down to a floor of 30: an
  // entry of 50 gives 40 in round 10 and 30 in round 25.
  const int index = std::clamp(nPlayCount, 0, length - 1);
  return Saturate(std::max<int64_t>(30, EnemySpawnProbility[static_cast<size_t>(index)] - int64_t{nRound}));
}

Color GameConst::GetMapShadowColor(int nMapIndex) const {
  const int last = static_cast<int>(MapShadowColor.size()) - 1;
  return MapShadowColor[static_cast<size_t>(std::max(0, std::min(last, nMapIndex)))];
}

int GameConst::GetPrizeTrophyCount(bool bWin) const {
  // With WinTrophy at 30, a win pays 25 to 34, as the upper bound is exclusive.
  return bWin ? Random::Range(WinTrophy - 5, WinTrophy + 5) : Random::Range(1, FailTrophy);
}

int GameConst::GetPrizeCoinCount(bool bWin) const {
  return bWin ? Random::Range(WinCoin - 5, WinCoin + 5) : Random::Range(1, FailCoin);
}

bool GameConst::LoadFromJson(const nlohmann::json& data, std::string& error) {
  if (!data.is_object()) {
    error = "balance data must be a JSON object of fields";
    return false;
  }
  // Both sets start as copies of the whole data, so the erasures below leave the iterator into
  // data valid.
  nlohmann::json common = data, link = data;
  if (auto it = data.find(kLinkBoardField); it != data.end()) {
    common.erase(kLinkBoardField);
    link.erase(kLinkBoardField);
    if (!it->is_object()) {
      error = "field " + Quote(kLinkBoardField) + " must be a JSON object of fields";
      return false;
    }
    for (auto& [key, value] : it->items()) {
      if (!IsKnownField(key) || key == kLinkBoardField) {
        error = "unknown field " + Quote(key) + " in " + Quote(kLinkBoardField);
        return false;
      }
      // An override replaces the entire value, so a list given for the link board is not merged
      // with the common one.
      link[key] = value;
    }
  }
  // The link set is tried on a temporary first and the common set is read into this object last,
  // so a failure in either leaves the current values and stored texts untouched.
  GameConst linkRead;
  if (!linkRead.Read(link, error)) {
    error = Quote(kLinkBoardField) + ": " + error;
    return false;
  }
  if (!Read(common, error)) return false;
  mBalance[0] = common.dump();
  mBalance[1] = link.dump();
  // The common values have just been read into the fields, so the flag must say so or
  // UseBoardBalance would skip a needed switch.
  mLinkBalance = false;
  return true;
}

void GameConst::UseBoardBalance(bool bLink) {
  const std::string& values = mBalance[bLink ? 1 : 0];
  // Nothing is parsed when the wanted set is already active or no load has succeeded. The flag
  // changes only after Read succeeds, so it keeps matching the fields.
  if (bLink == mLinkBalance || values.empty()) return;
  std::string error;
  if (Read(nlohmann::json::parse(values), error)) mLinkBalance = bLink;
}

bool GameConst::Read(const nlohmann::json& data, std::string& error) {
  for (auto& [key, value] : data.items()) {
    if (!IsKnownField(key)) {
      error = "unknown field " + Quote(key);
      return false;
    }
  }
  // Returns a pointer into data, or nullptr with the error already set, so callers just return
  // false.
  auto require = [&](const char* name) -> const nlohmann::json* {
    auto it = data.find(name);
    if (it == data.end()) {
      error = "missing field " + Quote(name);
      return nullptr;
    }
    return &*it;
  };

  // Everything is read into a scratch object first, so a bad file changes nothing.
  GameConst read;
  for (auto& f : kFloatFields) {
    const nlohmann::json* v = require(f.name);
    if (!v) return false;
    if (!ReadFloat(*v, read.*f.member)) {
      error = "field " + Quote(f.name) + " must be a number";
      return false;
    }
  }
  for (auto& f : kIntFields) {
    const nlohmann::json* v = require(f.name);
    if (!v) return false;
    if (!ReadInt(*v, read.*f.member)) {
      error = "field " + Quote(f.name) + " must be a 32-bit integer";
      return false;
    }
  }
  for (auto& f : kColorListFields) {
    const nlohmann::json* v = require(f.name);
    if (!v) return false;
    if (!v->is_array()) {
      error = "field " + Quote(f.name) + " must be a list of colours";
      return false;
    }
    std::vector<Color>& out = read.*f.member;
    for (size_t i = 0; i < v->size(); ++i) {
      const nlohmann::json& item = (*v)[i];
      Color c;
      // The type is tested first because get<std::string>() throws on any other JSON type.
      if (!item.is_string() || !Color::TryParseHtml(item.get<std::string>().c_str(), c)) {
        error = "entry " + std::to_string(i) + " of " + Quote(f.name) + " must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
        return false;
      }
      out.push_back(c);
    }
  }
  const nlohmann::json* spawn = require(kSpawnField);
  if (!spawn) return false;
  if (!spawn->is_array()) {
    error = "field " + Quote(kSpawnField) + " must be a list of integers";
    return false;
  }
  for (size_t i = 0; i < spawn->size(); ++i) {
    int chance = 0;
    if (!ReadInt((*spawn)[i], chance)) {
      error = "entry " + std::to_string(i) + " of " + Quote(kSpawnField) + " must be a 32-bit integer";
      return false;
    }
    read.EnemySpawnProbility.push_back(chance);
  }

  // Checks that span several fields can run only now, with everything read and the live object
  // still unchanged.
  if (std::string problem = CheckConstraints(read); !problem.empty()) {
    error = problem;
    return false;
  }

  // Nothing from here on reports failure, so the fields change together. The lists can be moved
  // because the scratch object is discarded.
  for (auto& f : kFloatFields) this->*f.member = read.*f.member;
  for (auto& f : kIntFields) this->*f.member = read.*f.member;
  for (auto& f : kColorListFields) this->*f.member = std::move(read.*f.member);
  EnemySpawnProbility = std::move(read.EnemySpawnProbility);
  error.clear();
  return true;
}

}  // namespace sl
